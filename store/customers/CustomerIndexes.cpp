/*
 * Finds which of the schema's customer indexes the database lacks, by name, and runs just those
 * statements. With a progress callback, an engine watch lets the caller stop even in the middle of
 * one index.
 */
#include "CustomerIndexes.h"

#include <sqlite3.h>

#include "Connection.h"
#include "EngineWatch.h"
#include "Error.h"
#include "Schema.h"

namespace corvane::customerindexes {

QStringList missing(Connection& connection) {
    QStringList statements;
    // In "CREATE INDEX IF NOT EXISTS MyTable_级别 ON ..." the words count from 0, so word 5 is the
    // name.
    for (const QString& sql : schema::customerIndexes()) {
        // "CREATE INDEX IF NOT EXISTS <name> ON ..."
        const QString name = sql.section(u' ', 5, 5);
        if (!connection.hasObject(QStringLiteral("index"), name)) statements << sql;
    }
    return statements;
}

bool createMissing(Connection& connection, const Progress& progress) {
    const QStringList statements = missing(connection);
    if (!progress) {
        for (const QString& sql : statements) connection.execSQL(sql);
        return true;
    }
    const int total = static_cast<int>(statements.size());
    int done = 0;
    try {
        // The engine asks every few thousand of its steps whether to go on.
        engine::EngineWatch watch(connection.handle(), 20000,
                                  [&](qint64) { return progress(done, total); });
        for (const QString& sql : statements) {
            if (!progress(done, total)) break;
            connection.execSQL(sql);
            ++done;
        }
    } catch (const StoreError& error) {
        // An interrupted build is a stop, not a failure; other errors go on to the caller.
        if (error.code() == SQLITE_INTERRUPT) return false;
        throw;
    }
    // Nothing missing gives 0 == 0, which is success.
    return done == total;
}

}  // namespace corvane::customerindexes
