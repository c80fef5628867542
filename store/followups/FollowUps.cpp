#include "FollowUps.h"

#include <algorithm>

#include "Connection.h"
#include "StoreTransaction.h"

namespace corvane::followups {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The customers due on a day: the latest dated entry of each customer (see
// kDueTable) up to that day, read in date order from the due table's index,
// joined to the customer record. A customer whose record is gone is not
// listed.
const QString kDueEntries = QStringLiteral(
    "FROM MyTable_FollowUpDue AS d JOIN MyTable ON MyTable.序号 = d.客户序号 "
    "WHERE d.下次跟进 <= ?");

// The latest entry of a customer, when it has a date and the customer exists,
// into the due table.
QString latestOf(const QString& customer) {
    return QStringLiteral(
               "DELETE FROM MyTable_FollowUpDue WHERE 客户序号 = %1; "
               "INSERT INTO MyTable_FollowUpDue(客户序号, 序号, 下次跟进) SELECT 客户序号, 序号, "
               "下次跟进 FROM (SELECT 客户序号, 序号, 下次跟进 FROM MyTable_FollowUp WHERE "
               "客户序号 = %1 ORDER BY 序号 DESC LIMIT 1) WHERE 下次跟进 > '' AND EXISTS (SELECT "
               "1 FROM MyTable WHERE 序号 = %1); ")
        .arg(customer);
}

const QString kLaterEntryOf = QStringLiteral(
    "EXISTS (SELECT 1 FROM MyTable_FollowUp AS later WHERE later.客户序号 = %1.客户序号 AND "
    "later.序号 > %1.序号)");

}  // namespace

// A new entry is its customer's latest (unless written with an older 序号);
// removing or changing entries may make an older one the latest.
const QStringList kCreateDueTriggers = {
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS MyTable_FollowUp_due_insert AFTER INSERT ON "
                   "MyTable_FollowUp WHEN NOT ") +
        kLaterEntryOf.arg(QStringLiteral("new")) + QStringLiteral(" BEGIN ") +
        latestOf(QStringLiteral("new.客户序号")) + QStringLiteral("END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS MyTable_FollowUp_due_delete AFTER DELETE ON "
                   "MyTable_FollowUp WHEN NOT ") +
        kLaterEntryOf.arg(QStringLiteral("old")) + QStringLiteral(" BEGIN ") +
        latestOf(QStringLiteral("old.客户序号")) + QStringLiteral("END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS MyTable_FollowUp_due_update AFTER UPDATE ON "
                   "MyTable_FollowUp BEGIN ") +
        latestOf(QStringLiteral("old.客户序号")) + latestOf(QStringLiteral("new.客户序号")) +
        QStringLiteral("END"),
    // A customer record that goes (by any path) takes its row along, so that
    // the due table counts existing customers only.
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS MyTable_FollowUp_due_customer_gone AFTER DELETE "
                   "ON MyTable BEGIN DELETE FROM MyTable_FollowUpDue WHERE 客户序号 = old.序号; "
                   "END"),
};

const QString kFillDueTable =
    QStringLiteral(
        "INSERT OR REPLACE INTO MyTable_FollowUpDue(客户序号, 序号, 下次跟进) SELECT 客户序号, "
        "序号, "
        "下次跟进 FROM MyTable_FollowUp AS f WHERE 下次跟进 > '' AND NOT ") +
    kLaterEntryOf.arg(QStringLiteral("f"));

const QString kDueListing = QStringLiteral("SELECT MyTable.* ") + kDueEntries +
                            QStringLiteral(" ORDER BY d.下次跟进, d.序号");

const QString kDueKeys = QStringLiteral(
    "SELECT 客户序号 FROM MyTable_FollowUpDue WHERE 下次跟进 <= ? ORDER BY 下次跟进, 序号");

QStringList ways() {
    return {QStringLiteral("电话"), QStringLiteral("微信"), QStringLiteral("拜访"),
            QStringLiteral("邮件"), QStringLiteral("其他")};
}

void ensureTable(Connection& connection) {
    connection.execSQL(kCreateTable);
    for (const QString& index : kCreateIndexes) connection.execSQL(index);
    const QStringList dueTriggers = {QStringLiteral("MyTable_FollowUp_due_insert"),
                                     QStringLiteral("MyTable_FollowUp_due_delete"),
                                     QStringLiteral("MyTable_FollowUp_due_update"),
                                     QStringLiteral("MyTable_FollowUp_due_customer_gone")};
    const bool complete =
        connection.hasTable(kDueTable) &&
        std::all_of(dueTriggers.begin(), dueTriggers.end(), [&connection](const QString& name) {
            return connection.hasObject(QStringLiteral("trigger"), name);
        });
    if (complete) return;
    // Table, triggers and contents at once: never a due table that misses
    // entries, or counts customers that are gone.
    const bool filled = connection.hasTable(kDueTable);
    StoreTransaction transaction(connection);
    for (const QString& sql : kCreateDueTable) connection.execSQL(sql);
    for (const QString& sql : kCreateDueTriggers) connection.execSQL(sql);
    if (!filled) connection.execSQL(kFillDueTable);
    connection.execSQL(
        QStringLiteral("DELETE FROM MyTable_FollowUpDue WHERE 客户序号 NOT IN "
                       "(SELECT 序号 FROM MyTable)"));
    // The dates were read from the entries themselves before.
    connection.execSQL(QStringLiteral("DROP INDEX IF EXISTS MyTable_FollowUp_下次跟进"));
    transaction.commit();
}

QList<Entry> history(Connection& connection, qint64 customerKey) {
    Statement select(connection,
                     QStringLiteral("SELECT 序号, 客户序号, 跟进时间, 方式, 内容, 下次跟进 FROM "
                                    "MyTable_FollowUp WHERE 客户序号 = ? ORDER BY 序号 DESC"));
    select.bindInt64(1, customerKey);
    QList<Entry> entries;
    while (select.step())
        entries.append({select.int64(0), select.int64(1), select.text(2), select.text(3),
                        select.text(4), select.text(5)});
    return entries;
}

qint64 add(Connection& connection, qint64 customerKey, const QString& way, const QString& text,
           const QDate& nextDate, const QDateTime& now) {
    Statement insert(connection,
                     QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, "
                                    "下次跟进) VALUES(?, ?, ?, ?, ?)"));
    insert.bindTexts({QString(), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), way, text,
                      nextDate.isValid() ? nextDate.toString(kDateFormat) : QString()});
    insert.bindInt64(1, customerKey);
    insert.step();
    return connection.lastInsertRowId();
}

bool remove(Connection& connection, qint64 entryKey) {
    return connection.execSQL(QStringLiteral("DELETE FROM MyTable_FollowUp WHERE 序号 = ?"),
                              {QString::number(entryKey)}) > 0;
}

QStringList dueValues(const QDate& today) { return {today.toString(kDateFormat)}; }

qint64 dueCount(Connection& connection, const QDate& today) {
    // The due table holds existing customers only: its index alone answers.
    return connection
        .execSQLScalar(
            QStringLiteral("SELECT count(*) FROM MyTable_FollowUpDue WHERE 下次跟进 <= ?"),
            dueValues(today))
        .value_or(QStringLiteral("0"))
        .toLongLong();
}

QString dueNotice(qint64 count) {
    return QStringLiteral("今日待跟进 %1 位客户（工具 → 今日待跟进）").arg(count);
}

}  // namespace corvane::followups
