#pragma once

#include <QString>

#include "TeamError.h"

struct pg_conn;
struct pg_result;

namespace corvane::team {

// What the user is told when a connection attempt failed, from libpq's
// message (written with the server's error code, see TeamConnection).
TeamError connectionFailure(const QString& libpqMessage);

// What the user is told when a statement failed on a live connection.
TeamError statementFailure(pg_conn* conn, const pg_result* result);

}  // namespace corvane::team
