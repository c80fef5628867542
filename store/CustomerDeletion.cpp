#include "CustomerDeletion.h"

#include <sqlite3.h>

#include <QList>
#include <QPair>

#include "Connection.h"
#include "CustomerChanges.h"
#include "EngineCalls.h"
#include "Error.h"
#include "RecycleBin.h"
#include "StoreTransaction.h"
#include "WorkProgress.h"

namespace corvane {

void deleteCustomer(Connection& connection, const QString& keyText) {
    recyclebin::ensureTable(connection);
    StoreTransaction transaction(connection);
    {
        Statement copy(connection, recyclebin::kCopyToBin + QStringLiteral(" WHERE 序号=?"));
        copy.bindTexts({recyclebin::deletionTime(), keyText});
        copy.step();
    }
    connection.execSQL(customerchanges::kDeleteOnePrefix + keyText);
    transaction.commit();
}

namespace {

// Progress of the two long statements, estimated from the engine's count of
// executed instructions, which grows evenly with the rows done.
struct StatementProgress {
    WorkProgress* progress = nullptr;
    qint64 expectedSteps = 1;
    qint64 steps = 0;
    int from = 0;  // permille at the start of the statement
    int span = 0;  // permille the statement accounts for
};

constexpr int kStepsPerCall = 1000;

int onEngineSteps(void* context) {
    auto* state = static_cast<StatementProgress*>(context);
    state->steps += kStepsPerCall;
    const qint64 done =
        std::min<qint64>(state->steps * state->span / state->expectedSteps, state->span - 1);
    state->progress->setPermille(state->from + static_cast<int>(std::max<qint64>(done, 0)));
    return state->progress->cancelled() ? 1 : 0;
}

void runFollowed(sqlite3* db, const QString& sql, const QString& value, StatementProgress* state) {
    if (state) sqlite3_progress_handler(db, kStepsPerCall, &onEngineSteps, state);
    try {
        engine::Stmt statement(db, sql);
        if (!value.isNull()) statement.bindText(1, value);
        statement.step();
    } catch (...) {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

// Engine instructions per row of each statement, measured on this schema.
constexpr qint64 kCopyStepsPerRow = 32;
constexpr qint64 kDeleteStepsPerRow = 9;

// A savepoint rather than BEGIN: outside a transaction it is one, and inside
// a caller's (one that pauses other upkeep around the deletion) it nests.
class RawTransaction {
public:
    explicit RawTransaction(sqlite3* db) : db_(db) {
        engine::exec(db_, QStringLiteral("SAVEPOINT delete_all_customers"));
    }
    ~RawTransaction() {
        if (!open_) return;
        sqlite3_exec(db_, "ROLLBACK TO delete_all_customers", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE delete_all_customers", nullptr, nullptr, nullptr);
    }
    void commit() {
        engine::exec(db_, QStringLiteral("RELEASE delete_all_customers"));
        open_ = false;
    }

private:
    sqlite3* db_;
    bool open_ = true;
};

// Overwriting every freed page with zeros doubles the writes of a mass
// deletion; the rows stay in the (encrypted) bin anyway. The setting is the
// shared cache's, so it is put back afterwards.
class FastFreeing {
public:
    explicit FastFreeing(sqlite3* db) : db_(db) {
        previous_ = engine::scalar(db_, QStringLiteral("PRAGMA secure_delete"));
        engine::exec(db_, QStringLiteral("PRAGMA secure_delete = OFF"));
    }
    ~FastFreeing() {
        const QByteArray restore = "PRAGMA secure_delete = " + previous_.toLatin1();
        sqlite3_exec(db_, restore.constData(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
    QString previous_;
};

}  // namespace

void deleteAllCustomers(sqlite3* db, WorkProgress* progress) {
    engine::exec(db, recyclebin::kCreateTable);
    const qint64 rows =
        engine::scalar(db, QStringLiteral("SELECT count(*) FROM MyTable")).toLongLong();

    // The customer table's own indexes, to drop and rebuild as they were.
    QList<QPair<QString, QString>> indexes;
    {
        engine::Stmt select(db,
                            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE "
                                           "type='index' AND tbl_name='MyTable' AND sql NOT NULL"));
        while (select.step()) indexes.append({select.text(0), select.text(1)});
    }

    FastFreeing fastFreeing(db);
    RawTransaction transaction(db);
    if (progress) progress->setPermille(0);
    for (const auto& index : indexes)
        engine::exec(db, QStringLiteral("DROP INDEX \"%1\"").arg(index.first));
    if (progress) progress->setPermille(60);

    StatementProgress copy{progress, std::max<qint64>(1, rows * kCopyStepsPerRow), 0, 60, 480};
    runFollowed(db, recyclebin::kCopyToBin, recyclebin::deletionTime(), progress ? &copy : nullptr);
    StatementProgress remove{progress, std::max<qint64>(1, rows * kDeleteStepsPerRow), 0, 540, 440};
    runFollowed(db, customerchanges::kDeleteAll, QString(), progress ? &remove : nullptr);

    for (const auto& index : indexes) engine::exec(db, index.second);
    if (progress && progress->cancelled())
        throw StoreError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
    transaction.commit();
    if (progress) progress->setPermille(1000);
}

}  // namespace corvane
