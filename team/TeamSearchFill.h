#pragma once

#include <QtGlobal>

namespace corvane {
class WorkProgress;
}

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

// How many records have no search terms, an index's count (cheap when none
// do). A change of any text drops them, and of a name its sort key too, so
// a record missing a sort key misses its terms as well.
qint64 countMissingSearchColumns(TeamConnection& connection);
// Every step in turn, from the first record, until all are written or the
// user stops (what was written stays). False when stopped.
bool fillAllSearchColumns(TeamConnection& connection, qint64 missing, WorkProgress& progress);

}  // namespace corvane::team
