#pragma once

#include <QString>
#include <QStringList>

namespace corvane::schema {

// The database file beside the executable.
inline constexpr char16_t kDatabaseFileName[] = u"SQLiteTest.sdb";

// Columns that hold texts are declared varchar(n): a declared type without any
// of the engine's text words would give them numeric affinity and turn a
// telephone number "0123" into 123.
inline const QString kCreateCustomerTable = QStringLiteral(
    "CREATE TABLE MyTable(序号 integer PRIMARY KEY AUTOINCREMENT, 客户名称 varchar(10),"
    "联系人 varchar(15), 联系方式 varchar(15),职位 varchar(12),客户渠道 varchar(10),"
    "类型 varchar(10),企业类别 varchar(10),行业类别 varchar(10),编辑时间 varchar(20),"
    "级别 varchar(10),备注 text)");

inline const QString kCreateAdminTable = QStringLiteral(
    "CREATE TABLE MyTable_Admin(序号 integer PRIMARY KEY AUTOINCREMENT, 用户名 varchar(15), "
    "密码 varchar(30),登录时间 varchar(12))");

inline const QString kInsertAdmin = QStringLiteral(
    "INSERT INTO MyTable_Admin(用户名, 密码, 登录时间) VALUES(:用户名, :密码, :登录时间)");

inline const QString kSelectAdminPassword =
    QStringLiteral("SELECT 密码 FROM MyTable_Admin WHERE 密码 is not null");

inline const QString kUpdateAdminPassword = QStringLiteral("UPDATE MyTable_Admin SET 密码=:密码");

// Indexes created right after the tables at a first start. The search compares
// 客户名称, 联系方式 and 联系人 for equality and the status listings 类型: without
// them each of those listings decrypts and reads the whole table. The small
// index on 序号 gives every key in order without reading the table, so the
// all-records listing can be read a slice at a time.
inline const QStringList kCreateCustomerIndexes = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_客户名称 ON MyTable(客户名称)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_联系方式 ON MyTable(联系方式)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_联系人 ON MyTable(联系人)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_类型 ON MyTable(类型)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_序号 ON MyTable(序号)"),
};

// Indexes created with the tables at a first start: those above and the ones
// the customer overview counts with (CustomerStatistics.h).
QStringList customerIndexes();

// "DriverID=SQLite; Database=" + file, then "Password=" + key.
QString connectionString(const QString& databaseFile);
QString passwordParam(const QString& databasePassword);

}  // namespace corvane::schema
