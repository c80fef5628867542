#include "SchemaUpdate.h"

#include "FollowUps.h"
#include "RecycleBin.h"

namespace corvane::schema {

void bringUpToDate(Connection& connection) {
    recyclebin::ensureTable(connection);
    followups::ensureTable(connection);
}

}  // namespace corvane::schema
