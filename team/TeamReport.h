#pragma once

#include <QStringList>

namespace corvane::team {

class TeamConnection;

// 查看数据库信息 in team mode: who is connected where, the server's version,
// the team database's size and how many rows each of Corvane's tables holds.
QStringList teamDatabaseReport(TeamConnection& connection);

}  // namespace corvane::team
