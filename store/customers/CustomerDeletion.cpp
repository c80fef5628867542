#include "CustomerDeletion.h"

#include <sqlite3.h>

#include <QList>
#include <QPair>

#include "Connection.h"
#include "CustomerChanges.h"
#include "EngineCalls.h"
#include "EngineWatch.h"
#include "Error.h"
#include "RecycleBin.h"
#include "SortKeyTable.h"
#include "StoreTransaction.h"
#include "WorkProgress.h"

namespace corvane {

namespace {

// The follow-ups of the customers that just went into the bin (bin keys above
// `binKeysBefore`) follow them there. The bin rows drive the join, in key
// order, so the entries are found through the history index and appended to
// the bin's follow-up table in its own order.
const QString kCopyFollowUpsToBin =
    QStringLiteral(
        "INSERT INTO MyTable_RecycleBin_FollowUp(回收序号,序号,%1) SELECT b.回收序号,f.序号,"
        "f.客户序号,f.跟进时间,f.方式,f.内容,f.下次跟进 FROM MyTable_RecycleBin AS b JOIN "
        "MyTable_FollowUp AS f ON f.客户序号 = b.序号 WHERE b.回收序号 > ? ORDER BY b.回收序号, "
        "f.序号")
        .arg(recyclebin::kFollowUpFields);

}  // namespace

void deleteCustomer(Connection& connection, const QString& keyText) {
    StoreTransaction transaction(connection);
    const QString binKeysBefore =
        connection.execSQLScalar(QStringLiteral("SELECT max(回收序号) FROM MyTable_RecycleBin"))
            .value_or(QStringLiteral("0"));
    const int moved = connection.execSQL(recyclebin::kCopyToBin + QStringLiteral(" WHERE 序号=?"),
                                         {recyclebin::deletionTime(), keyText});
    if (moved > 0) {
        connection.execSQL(kCopyFollowUpsToBin, {binKeysBefore});
        connection.execSQL(QStringLiteral("DELETE FROM MyTable_FollowUp WHERE 客户序号=?"),
                           {keyText});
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
    int from = 0;  // permille at the start of the statement
    int span = 0;  // permille the statement accounts for
};

constexpr int kStepsPerCall = 1000;

void runFollowed(sqlite3* db, const QString& sql, const QString& value, StatementProgress* state) {
    engine::EngineWatch::GoOn report;
    if (state)
        report = [state](qint64 steps) {
            const qint64 done =
                std::min<qint64>(steps * state->span / state->expectedSteps, state->span - 1);
            state->progress->setPermille(state->from + static_cast<int>(std::max<qint64>(done, 0)));
            return !state->progress->cancelled();
        };
    engine::EngineWatch watch(db, kStepsPerCall, report);
    engine::Stmt statement(db, sql);
    if (!value.isNull()) statement.bindText(1, value);
    statement.step();
}

// Engine instructions per row of each statement, measured on this schema.
constexpr qint64 kCopyStepsPerRow = 32;
constexpr qint64 kDeleteStepsPerRow = 9;
constexpr qint64 kFollowUpStepsPerRow = 40;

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
    const qint64 rows =
        engine::scalar(db, QStringLiteral("SELECT count(*) FROM MyTable")).toLongLong();
    const qint64 entries =
        engine::scalar(db, QStringLiteral("SELECT count(*) FROM MyTable_FollowUp")).toLongLong();

    // The customer table's own indexes, to drop and rebuild as they were, and
    // the due table's and the sort keys' triggers (which keep them row by
    // row), to drop and make again around emptying the follow-ups and the
    // customers at once.
    QList<QPair<QString, QString>> indexes, triggers;
    {
        engine::Stmt select(db,
                            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE "
                                           "type='index' AND tbl_name='MyTable' AND sql NOT NULL"));
        while (select.step()) indexes.append({select.text(0), select.text(1)});
        engine::Stmt selectTriggers(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE "
                                                       "type='trigger' AND (name GLOB "
                                                       "'MyTable_FollowUp_due_*' OR name GLOB "
                                                       "'%1')")
                                            .arg(QLatin1String(sortkeys::kTriggerPattern)));
        while (selectTriggers.step())
            triggers.append({selectTriggers.text(0), selectTriggers.text(1)});
    }
    const bool hasDueTable =
        engine::hasObject(db, QStringLiteral("table"), QStringLiteral("MyTable_FollowUpDue"));

    FastFreeing fastFreeing(db);
    // A savepoint rather than BEGIN: outside a transaction it is one, and
    // inside a caller's (one that pauses other upkeep around the deletion) it
    // nests.
    StoreSavepoint transaction(db, QStringLiteral("delete_all_customers"));
    if (progress) progress->setPermille(0);
    for (const auto& index : indexes)
        engine::exec(db, QStringLiteral("DROP INDEX \"%1\"").arg(index.first));
    if (progress) progress->setPermille(60);

    // The three long statements share the bar by their expected work.
    const qint64 copySteps = std::max<qint64>(1, rows * kCopyStepsPerRow);
    const qint64 followUpSteps = std::max<qint64>(1, entries * kFollowUpStepsPerRow);
    const qint64 deleteSteps = std::max<qint64>(1, rows * kDeleteStepsPerRow);
    const qint64 allSteps = copySteps + followUpSteps + deleteSteps;
    const int copySpan = static_cast<int>(920 * copySteps / allSteps);
    const int followUpSpan = static_cast<int>(920 * followUpSteps / allSteps);
    const int deleteSpan = 920 - copySpan - followUpSpan;

    const QString binKeysBefore = engine::scalar(
        db, QStringLiteral("SELECT coalesce(max(回收序号), 0) FROM MyTable_RecycleBin"));
    StatementProgress copy{progress, copySteps, 60, copySpan};
    runFollowed(db, recyclebin::kCopyToBin, recyclebin::deletionTime(), progress ? &copy : nullptr);
    StatementProgress followUps{progress, followUpSteps, 60 + copySpan, followUpSpan};
    runFollowed(db, kCopyFollowUpsToBin, binKeysBefore, progress ? &followUps : nullptr);
    // Without a condition (and without triggers) the engine drops the table's
    // pages at once; entries of customers that no longer exist go with them.
    // The due table empties in one step too, instead of row by row.
    for (const auto& trigger : triggers)
        engine::exec(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger.first));
    engine::exec(db, QStringLiteral("DELETE FROM MyTable_FollowUp"));
    if (hasDueTable) engine::exec(db, QStringLiteral("DELETE FROM MyTable_FollowUpDue"));
    StatementProgress remove{progress, deleteSteps, 60 + copySpan + followUpSpan, deleteSpan};
    runFollowed(db, customerchanges::kDeleteAll, QString(), progress ? &remove : nullptr);
    // The sort keys go in one step too rather than noted record by record.
    sortkeys::forgetAll(db);
    for (const auto& trigger : triggers) engine::exec(db, trigger.second);

    for (const auto& index : indexes) engine::exec(db, index.second);
    if (progress && progress->cancelled())
        throw StoreError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
    transaction.commit();
    if (progress) progress->setPermille(1000);
}

}  // namespace corvane
