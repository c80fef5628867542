#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// The recycle bin: deleted customer records wait in a table of their own, with
// their 序号 and the time they were deleted, until they are put back or
// removed for good. The table is created by the first deletion.
namespace recyclebin {

inline const QString kTable = QStringLiteral("MyTable_RecycleBin");

// The customer columns, in the customer table's order, 序号 first.
inline const QString kCustomerColumns = QStringLiteral(
    "序号,客户名称,联系人,联系方式,职位,客户渠道,类型,企业类别,行业类别,编辑时间,级别,备注");
inline const QString kCustomerFields = QStringLiteral(
    "客户名称,联系人,联系方式,职位,客户渠道,类型,企业类别,行业类别,编辑时间,级别,备注");

// 回收序号 orders the bin: a later deletion always gets a larger one.
inline const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS MyTable_RecycleBin(回收序号 integer PRIMARY KEY, 序号 integer,"
    "客户名称 varchar(10),联系人 varchar(15), 联系方式 varchar(15),职位 varchar(12),"
    "客户渠道 varchar(10),类型 varchar(10),企业类别 varchar(10),行业类别 varchar(10),"
    "编辑时间 varchar(20),级别 varchar(10),备注 text,删除时间 varchar(20))");

// Copies the customer rows chosen by `where` (a condition on MyTable, with
// the given values bound to its markers) into the bin, stamped with the time
// of deletion. Runs inside the caller's transaction.
inline const QString kCopyToBin = QStringLiteral(
    "INSERT INTO MyTable_RecycleBin(序号,客户名称,联系人,联系方式,职位,客户渠道,类型,企业类别,"
    "行业类别,编辑时间,级别,备注,删除时间) SELECT 序号,客户名称,联系人,联系方式,职位,客户渠道,"
    "类型,企业类别,行业类别,编辑时间,级别,备注,? FROM MyTable");

// A customer's follow-ups travel with it: the deletions (CustomerDeletion.cpp)
// copy them here in the same transaction, under the customer's 回收序号, with
// every column of MyTable_FollowUp. Keyed by (回收序号, 序号), so that one
// record's entries lie together and a mass deletion only appends.
inline const QString kFollowUpTable = QStringLiteral("MyTable_RecycleBin_FollowUp");
inline const QString kCreateFollowUpTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS MyTable_RecycleBin_FollowUp(回收序号 integer NOT NULL, "
    "序号 integer NOT NULL, 客户序号 integer NOT NULL, 跟进时间 varchar(20), 方式 varchar(20), "
    "内容 text, 下次跟进 varchar(10), PRIMARY KEY(回收序号, 序号)) WITHOUT ROWID");
// The follow-up columns as both tables name them.
inline const QString kFollowUpFields = QStringLiteral("客户序号,跟进时间,方式,内容,下次跟进");

// "yyyy-MM-dd HH:mm:ss", the local time now.
QString deletionTime();

// Creates both bin tables when missing.
void ensureTable(Connection& connection);

// The number of records in the bin (0 when there is no bin yet).
qint64 count(Connection& connection);
// The bin's own keys, newest deletion first.
QList<qint64> keysNewestFirst(Connection& connection);

// Column titles and rows as the bin shows them: 删除时间, then the customer
// columns with 序号 first.
QStringList displayColumns();
QList<QStringList> rows(Connection& connection, const QList<qint64>& binKeys);

struct RestoreResult {
    int restored = 0;
    int renumbered = 0;  // put back under a new 序号: theirs was taken again
};
// Puts the records back into the customer table with their own 序号, or a new
// one when theirs is taken, oldest deletion first, and their follow-ups with
// them (under the customer's new 序号 when it got one); one transaction.
RestoreResult restore(Connection& connection, const QList<qint64>& binKeys);

// Removes records, and their follow-ups, from the bin for good; one
// transaction.
void purge(Connection& connection, const QList<qint64>& binKeys);
void empty(Connection& connection);

}  // namespace recyclebin
}  // namespace corvane
