#include "FollowUps.h"

#include "Connection.h"
#include "RecycleBin.h"

namespace corvane::followups {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The due entries: an entry with a date up to today that is its customer's
// latest (no later entry of the same customer exists). A customer whose
// record is gone is not listed.
const QString kDueEntries = QStringLiteral(
    "FROM MyTable_FollowUp AS f JOIN MyTable ON MyTable.序号 = f.客户序号 "
    "WHERE f.下次跟进 > '' AND f.下次跟进 <= ? AND NOT EXISTS (SELECT 1 FROM "
    "MyTable_FollowUp AS g WHERE g.客户序号 = f.客户序号 AND g.序号 > f.序号)");

}  // namespace

const QString kDueListing = QStringLiteral("SELECT MyTable.* ") + kDueEntries +
                            QStringLiteral(" ORDER BY f.下次跟进, f.序号");

QStringList ways() {
    return {QStringLiteral("电话"), QStringLiteral("微信"), QStringLiteral("拜访"),
            QStringLiteral("邮件"), QStringLiteral("其他")};
}

void ensureTable(Connection& connection) {
    connection.execSQL(kCreateTable);
    for (const QString& index : kCreateIndexes) connection.execSQL(index);
    // Where deleted customers' entries wait: made here, at the log-in, rather
    // than by a first deletion while a safety copy may be reading the schema.
    connection.execSQL(recyclebin::kCreateFollowUpTable);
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
    return connection
        .execSQLScalar(QStringLiteral("SELECT count(*) ") + kDueEntries, dueValues(today))
        .value_or(QStringLiteral("0"))
        .toLongLong();
}

QString dueNotice(qint64 count) {
    return QStringLiteral("今日待跟进 %1 位客户（工具 → 今日待跟进）").arg(count);
}

}  // namespace corvane::followups
