#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// The contact history of the customers: one row per call, message or visit,
// with the date of the next follow-up when one is planned. A row belongs to
// the customer whose 序号 it carries in 客户序号.
namespace followups {

inline const QString kTable = QStringLiteral("MyTable_FollowUp");

// 跟进时间 is "yyyy-MM-dd HH:mm:ss", 下次跟进 "yyyy-MM-dd" or empty: texts that
// sort as the times they stand for.
inline const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS MyTable_FollowUp(序号 integer PRIMARY KEY AUTOINCREMENT, "
    "客户序号 integer NOT NULL, 跟进时间 varchar(20), 方式 varchar(20), 内容 text, "
    "下次跟进 varchar(10))");

// A customer's history is read newest first by (客户序号, 序号).
inline const QStringList kCreateIndexes = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_FollowUp_客户序号 ON "
                   "MyTable_FollowUp(客户序号, 序号)"),
};

// Only a customer's latest entry says when to call next, and most entries are
// older ones whose dates have long passed: the due list would have to check
// each of them. So the latest dated entry of each existing customer is kept,
// by triggers (whoever writes the entries or deletes a customer), in a table
// of its own, one row per customer, read by date. Their names all start with
// "MyTable_FollowUp_due_".
inline const QString kDueTable = QStringLiteral("MyTable_FollowUpDue");
inline const QStringList kCreateDueTable = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS MyTable_FollowUpDue(客户序号 integer PRIMARY KEY, "
                   "序号 integer NOT NULL, 下次跟进 varchar(10) NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_FollowUpDue_下次跟进 ON "
                   "MyTable_FollowUpDue(下次跟进, 序号)"),
};
// The triggers, and the statement that fills the table from the entries.
extern const QStringList kCreateDueTriggers;
extern const QString kFillDueTable;

// The ways a contact can be made, the first being the usual one.
QStringList ways();

// Creates the table, its index and the due table with its triggers when the
// file lacks them (a new file, or one made before follow-ups were kept);
// files from before the due table get it filled from their entries. Cheap
// when everything exists.
void ensureTable(Connection& connection);

struct Entry {
    qint64 key = 0;  // the entry's own 序号
    qint64 customerKey = 0;
    QString time;      // 跟进时间
    QString way;       // 方式
    QString text;      // 内容
    QString nextDate;  // 下次跟进, "" when none
};

// A customer's entries, newest first.
QList<Entry> history(Connection& connection, qint64 customerKey);

// Writes one entry stamped with `now`; an invalid `nextDate` stores none.
// Returns the entry's 序号.
qint64 add(Connection& connection, qint64 customerKey, const QString& way, const QString& text,
           const QDate& nextDate, const QDateTime& now = QDateTime::currentDateTime());

// Removes one entry; returns whether it was there.
bool remove(Connection& connection, qint64 entryKey);

// A deleted customer's entries go into the recycle bin with it and come
// back with it (CustomerDeletion.h, RecycleBin.h).

// The customers whose latest entry plans a follow-up on or before the date
// bound to its one marker, the most overdue first: a customer list statement
// (every column of MyTable), for the window's grid.
extern const QString kDueListing;
QStringList dueValues(const QDate& today);
// The keys of kDueListing's customers, in its order, with the same marker.
// The due table holds existing customers only: its index alone answers, and
// the grid reads the records on screen by key.
extern const QString kDueKeys;

// How many customers kDueListing lists for `today`.
qint64 dueCount(Connection& connection, const QDate& today);

// The notice after a log-in when `count` customers are due.
QString dueNotice(qint64 count);

}  // namespace followups
}  // namespace corvane
