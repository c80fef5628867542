#pragma once

#include <QString>
#include <vector>

namespace corvane {

class Connection;

// Orders customer keys by one column of their records: 序号 as numbers, every
// other column as texts in the Chinese order of ICU's collation for zh (pinyin
// order, as spreadsheets sort for Chinese users), ties by 序号. Descending is
// the ascending order reversed. Keys whose record has gone sort as empty texts.
// 客户名称 and 联系人 follow the keys kept in the file (see SortKeyTable.h)
// when it has them up to date, with the same order; the whole list's order
// read from them stays in memory until they change.
std::vector<qint64> sortKeysByColumn(Connection& connection, const std::vector<qint64>& keys,
                                     const QString& column, bool descending);

// True when `column` is one of the customer table's columns (the only names
// sortKeysByColumn puts into a statement).
bool isCustomerColumn(const QString& column);

}  // namespace corvane
