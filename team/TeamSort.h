#pragma once

#include <QString>
#include <vector>

namespace corvane::team {

class TeamConnection;

// Orders customer keys by one column of their records on the server, exactly
// as a file sorts them: 序号 as numbers, every other column as texts in ICU's
// Chinese order, ties by 序号, descending the ascending order reversed; keys
// whose record has gone sort as empty texts. 客户名称 and 联系人 follow the
// sort keys each write stores (read in order from their index); the other
// columns, and records without stored keys, are read and ranked here.
// Throws TeamError for a name that is not a customer column.
std::vector<qint64> teamSortedKeys(TeamConnection& connection, const std::vector<qint64>& keys,
                                   const QString& column, bool descending);

}  // namespace corvane::team
