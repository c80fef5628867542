#pragma once

#include <QDateTime>

#include "CustomerStatistics.h"

namespace corvane::team {

class TeamConnection;

// 客户统计 in team mode: the same overview as the file's, counted by the
// server with grouped statements on Corvane's customer table.
CustomerStatistics readTeamStatistics(TeamConnection& connection, const QDateTime& now);

}  // namespace corvane::team
