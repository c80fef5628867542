#include "CustomerIndexes.h"

#include <sqlite3.h>

#include "Connection.h"
#include "Error.h"
#include "Schema.h"

namespace corvane::customerindexes {

QStringList missing(Connection& connection) {
    QStringList statements;
    for (const QString& sql : schema::customerIndexes()) {
        // "CREATE INDEX IF NOT EXISTS <name> ON ..."
        const QString name = sql.section(u' ', 5, 5);
        if (!connection.execSQLScalar(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                {name}))
            statements << sql;
    }
    return statements;
}

bool createMissing(Connection& connection, const Progress& progress) {
    const QStringList statements = missing(connection);
    if (!progress) {
        for (const QString& sql : statements) connection.execSQL(sql);
        return true;
    }
    struct Watch {
        const Progress& progress;
        int total;
        int done = 0;
        bool goOn() const { return progress(done, total); }
    } watch{progress, static_cast<int>(statements.size())};
    // The engine asks every few thousand of its steps whether to go on.
    constexpr int kSteps = 20000;
    sqlite3* db = connection.handle();
    sqlite3_progress_handler(
        db, kSteps, [](void* w) { return static_cast<Watch*>(w)->goOn() ? 0 : 1; }, &watch);
    try {
        for (const QString& sql : statements) {
            if (!watch.goOn()) break;
            connection.execSQL(sql);
            ++watch.done;
        }
    } catch (const StoreError& error) {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if (error.code() == SQLITE_INTERRUPT) return false;
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return watch.done == statements.size();
}

}  // namespace corvane::customerindexes
