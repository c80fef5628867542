/*
 * Moves deleted customer records from the bin back into MyTable, or deletes them for good,
 * together with their follow-ups. A caller gets the bin's keys from keysNewestFirst, has rows turn
 * them into display text and hands the chosen ones to restore or purge. These work through their
 * keys with one set of statements, reset after each use so that the next key can be bound. A bin
 * that predates follow-ups lacks their table, so restore, purge and empty look for it first.
 */
#include "RecycleBin.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

#include "Connection.h"
#include "SearchIndex.h"
#include "StoreTransaction.h"

namespace corvane::recyclebin {

namespace {

bool tableExists(Connection& connection) { return connection.hasTable(kTable); }

}  // namespace

// A clock change can give a later deletion an earlier time, so the bin's order rests on 回收序号 and
// not on this text.
QString deletionTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Both statements say IF NOT EXISTS, so a repeated call changes nothing, and a bin that predates
// follow-ups gains its second table here.
void ensureTable(Connection& connection) {
    connection.execSQL(kCreateTable);
    connection.execSQL(kCreateFollowUpTable);
}

qint64 count(Connection& connection) {
    if (!tableExists(connection)) return 0;
    return connection.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable_RecycleBin"))
        .value_or(QString())
        .toLongLong();
}

QList<qint64> keysNewestFirst(Connection& connection) {
    QList<qint64> keys;
    if (!tableExists(connection)) return keys;
    Statement select(
        connection,
        QStringLiteral("SELECT 回收序号 FROM MyTable_RecycleBin ORDER BY 回收序号 DESC"));
    while (select.step()) keys.append(select.int64(0));
    return keys;
}

QStringList displayColumns() {
    return QStringList{QStringLiteral("删除时间")} + kCustomerColumns.split(QLatin1Char(','));
}

QList<QStringList> rows(Connection& connection, const QList<qint64>& binKeys) {
    QList<QStringList> result;
    Statement select(connection,
                     QStringLiteral("SELECT 删除时间,%1 FROM MyTable_RecycleBin WHERE 回收序号=?")
                         .arg(kCustomerColumns));
    // Thirteen: 删除时间 and the 12 customer columns. The SELECT must list them in the order of
    // displayColumns, since cells are read by position.
    const int columns = static_cast<int>(displayColumns().size());
    for (qint64 key : binKeys) {
        select.bindInt64(1, key);
        // A key that is no longer in the bin yields an empty row, so result[i] still belongs to
        // binKeys[i].
        QStringList row;
        if (select.step())
            for (int c = 0; c < columns; ++c) row << select.text(c);
        select.reset();
        result << row;
    }
    return result;
}

RestoreResult restore(Connection& connection, const QList<qint64>& binKeys) {
    QList<qint64> keys = binKeys;
    // When two records share a 序号, this order decides which one keeps it: for keys {9, 4}, both
    // with a 序号 of 17 that is free in MyTable, 4 goes back as 17 and 9 gets a new number.
    std::sort(keys.begin(), keys.end());  // oldest deletion first
    RestoreResult result;
    StoreTransaction transaction(connection);
    Statement oldKey(connection,
                     QStringLiteral("SELECT 序号 FROM MyTable_RecycleBin WHERE 回收序号=?"));
    Statement taken(connection, QStringLiteral("SELECT 1 FROM MyTable WHERE 序号=?"));
    Statement withOwnKey(connection,
                         QStringLiteral("INSERT INTO MyTable(%1) SELECT %1 FROM MyTable_RecycleBin "
                                        "WHERE 回收序号=?")
                             .arg(kCustomerColumns));
    // Leaves 序号 out of the copied columns, so the engine assigns one.
    Statement withNewKey(connection,
                         QStringLiteral("INSERT INTO MyTable(%1) SELECT %1 FROM MyTable_RecycleBin "
                                        "WHERE 回收序号=?")
                             .arg(kCustomerFields));
    Statement remove(connection, QStringLiteral("DELETE FROM MyTable_RecycleBin WHERE 回收序号=?"));
    // Files whose bin predates follow-ups have no entries to bring back.
    const bool withFollowUps = connection.hasTable(kFollowUpTable);
    std::optional<Statement> followUpsBack, followUpsGone;
    if (withFollowUps) {
        // An entry keeps its own 序号 (the table never hands one out twice)
        // unless something else holds it: then it gets a new one, in order.
        followUpsBack.emplace(
            connection,
            QStringLiteral("INSERT INTO MyTable_FollowUp(序号,%1) SELECT CASE WHEN EXISTS "
                           "(SELECT 1 FROM MyTable_FollowUp AS f WHERE f.序号 = b.序号) THEN NULL "
                           "ELSE b.序号 END,?,跟进时间,方式,内容,下次跟进 FROM "
                           "MyTable_RecycleBin_FollowUp AS b WHERE 回收序号=? ORDER BY b.序号")
                .arg(kFollowUpFields));
        followUpsGone.emplace(
            connection, QStringLiteral("DELETE FROM MyTable_RecycleBin_FollowUp WHERE 回收序号=?"));
    }
    for (qint64 key : keys) {
        oldKey.bindInt64(1, key);
        const bool found = oldKey.step();
        // The bin's 序号 column allows NULL; such a record takes the new-number path and counts as
        // renumbered.
        const bool hasKey = found && !oldKey.isNull(0);
        const qint64 customerKey = hasKey ? oldKey.int64(0) : 0;
        oldKey.reset();
        // Skips a key without a bin row, such as the second of two equal keys: the first pass has
        // already deleted the row.
        if (!found) continue;
        bool free = hasKey;
        if (hasKey) {
            taken.bindInt64(1, customerKey);
            free = !taken.step();
            taken.reset();
        }
        Statement& insert = free ? withOwnKey : withNewKey;
        insert.bindInt64(1, key);
        insert.step();
        insert.reset();
        // Must be read before the follow-ups go in, as their inserts move the last row id on.
        // Inserts made by triggers on MyTable don't disturb it: SQLite puts the value back when a
        // trigger ends.
        const qint64 restoredKey = free ? customerKey : connection.lastInsertRowId();
        if (withFollowUps) {
            // Fills 客户序号, so the entries follow the customer to a new number; the single step
            // copies all of them.
            followUpsBack->bindInt64(1, restoredKey);
            followUpsBack->bindInt64(2, key);
            followUpsBack->step();
            followUpsBack->reset();
            followUpsGone->bindInt64(1, key);
            followUpsGone->step();
            followUpsGone->reset();
        }
        // Has to follow the customer insert, which reads its values from this bin row.
        remove.bindInt64(1, key);
        remove.step();
        remove.reset();
        ++result.restored;
        if (!free) ++result.renumbered;
    }
    // The search index takes the restored records in now, not at the next
    // filter: a large restore would otherwise make that filter wait.
    search::catchUp(connection);
    // Comes after the catch-up, so that what it writes through this connection is committed with
    // the restored records.
    transaction.commit();
    return result;
}

void purge(Connection& connection, const QList<qint64>& binKeys) {
    StoreTransaction transaction(connection);
    Statement remove(connection, QStringLiteral("DELETE FROM MyTable_RecycleBin WHERE 回收序号=?"));
    std::optional<Statement> removeFollowUps;
    if (connection.hasTable(kFollowUpTable))
        removeFollowUps.emplace(
            connection, QStringLiteral("DELETE FROM MyTable_RecycleBin_FollowUp WHERE 回收序号=?"));
    for (qint64 key : binKeys) {
        remove.bindInt64(1, key);
        remove.step();
        remove.reset();
        // Without the follow-up table there is nothing more to delete for this key.
        if (!removeFollowUps) continue;
        removeFollowUps->bindInt64(1, key);
        removeFollowUps->step();
        removeFollowUps->reset();
    }
    transaction.commit();
}

void empty(Connection& connection) {
    if (!tableExists(connection)) return;
    // Without a condition the engine drops the tables' pages at once.
    StoreTransaction transaction(connection);
    connection.execSQL(QStringLiteral("DELETE FROM MyTable_RecycleBin"));
    if (connection.hasTable(kFollowUpTable))
        connection.execSQL(QStringLiteral("DELETE FROM MyTable_RecycleBin_FollowUp"));
    transaction.commit();
}

}  // namespace corvane::recyclebin
