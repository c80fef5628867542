#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class Query;

// The statements that fill the customer list, used exactly as they stand.
namespace customerlist {

// All records, newest first.
inline const QString kAllRecords = QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc");

// The records of one follow-up status. The engine takes a double-quoted word
// that names no column as a text, so each compares 类型 with the word exactly.
inline const QString kStatusFollowingUp =
    QStringLiteral("SELECT * FROM MyTable WHERE 类型 =\"跟进中\"");
inline const QString kStatusNotClosed =
    QStringLiteral("SELECT * FROM MyTable WHERE 类型 =\"未成交\"");
inline const QString kStatusClosed = QStringLiteral("SELECT * FROM MyTable WHERE 类型 =\"已成交\"");

// The records whose 客户名称, 联系方式 or 联系人 equals the search text; each
// marker takes the same text (searchValues).
inline const QString kSearch =
    QStringLiteral("SELECT * FROM MyTable WHERE 客户名称 = ? OR 联系方式 = ? OR 联系人 = ?");

// The values of kSearch: the search text for each of its three markers.
QStringList searchValues(const QString& searchText);

}  // namespace customerlist

// The listing steps: gives the list the statement (which closes it), opens the
// connection if it is closed (a list over the file), opens the list on its
// first row, and returns the number of records. Failures propagate; the list
// then stays closed.
int openCustomerList(Query& query, const QString& sql, const QStringList& values = {});

// "共" and the number of records, e.g. "共0".
QString countText(int recordCount);

}  // namespace corvane
