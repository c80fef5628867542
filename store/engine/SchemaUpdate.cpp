/*
 * Has each feature create its own tables; MyTable must exist already, since the follow-up triggers
 * attach to it.
 */
#include "SchemaUpdate.h"

#include "FollowUps.h"
#include "RecycleBin.h"
#include "SortKeyTable.h"

namespace corvane::schema {

void bringUpToDate(Connection& connection) {
    recyclebin::ensureTable(connection);
    followups::ensureTable(connection);
    sortkeys::ensureTables(connection);
}

}  // namespace corvane::schema
