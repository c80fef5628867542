#pragma once

#include <QtGlobal>

namespace corvane::team {

class TeamConnection;

// Records without search terms or sort keys (from before the database had
// them, or written by other means) are read and checked by every filter and
// sort: slow with many of them. This writes them in, a batch of records at a
// time in key order, without changing the records' row versions, so a
// colleague's edit in progress is not refused for it. A record changed by a
// colleague meanwhile is left to that change.
struct TeamSearchFillStep {
    qint64 lastKey = 0;  // go on after this key
    int written = 0;     // records given their columns in this step
    bool finished = false;
};
TeamSearchFillStep fillSearchColumns(TeamConnection& connection, qint64 afterKey, int batch = 500);

}  // namespace corvane::team
