#pragma once

#include <QString>
#include <functional>
#include <vector>

struct sqlite3;

namespace corvane {

class Connection;

// The search index: a full-text table inside the database file that knows,
// for every customer, the pairs of neighbouring characters of its texts and
// the pinyin of its names (see SearchTerms.h). Plain-SQL triggers on MyTable
// note every changed record, whichever program makes the change (the sqlcipher
// shell too); catchUp() takes the noted records in. The customer table and its
// statements stay exactly as they are.
namespace search {

// Registers the functions the index is built and searched with. Every
// connection calls this when it opens. Returns the engine's result code.
int registerFunctions(sqlite3* db);

enum class IndexState {
    Missing,   // a file made before the index, or whose build was cancelled
    Outdated,  // made by an older rule, or lacking a trigger: to be built again
    Building,  // a build in steps has begun and not ended: continued, not used
    Current,
};
IndexState indexState(Connection& connection);

// Called while the index is built or catches up with the records done so far
// and the total; returning false cancels.
using BuildProgress = std::function<bool(qint64 done, qint64 total)>;

// Takes in the records changed since the index last saw them (by this program
// or another), in one transaction; an index from before the triggers were
// plain SQL gets the new ones first. Cheap when nothing changed. Returns the
// state after: Outdated when `progress` cancelled (nothing is taken in then,
// the notes stay), Missing or Outdated as indexState() when there is nothing
// current to bring up to date.
IndexState catchUp(Connection& connection, const BuildProgress& progress = {});

// Builds the index from the customer table in one transaction, replacing any
// older one or one being built. Returns false when cancelled: the file is then
// as before.
bool buildIndex(Connection& connection, const BuildProgress& progress = {});

// The same build in steps, for a worker thread with a connection of its own
// while the window goes on working on the file: each step is a short
// transaction of its own, so the window's changes get in between them. From
// the first step on, the triggers note every change; a step takes in the
// present texts of the next records by key (their notes go: the index now
// holds what they are), and the last one makes the index Current, with the
// notes of the records changed behind it left for catchUp(). Stopped between
// steps, the build goes on from there the next time (Building).
//
// Replaces any index with an empty one that is being built.
void beginBuild(Connection& connection);

struct BuildStep {
    qint64 done = 0;   // records taken in so far
    qint64 total = 0;  // records there are, as far as known
    bool finished = false;
};
// Takes in about `records` more records. Finished also when there is no
// build to continue (one finished by withIndexCleared, or none at all).
BuildStep continueBuild(Connection& connection, qint64 records);

// Removes the index, its triggers and its tables.
void dropIndex(Connection& connection);

// For deleting every customer at once: runs `deleteEverything` with the
// triggers' noting off, then empties the index in one step. Both happen
// inside one savepoint: either both or neither. A deletion that leaves some
// records behind is still indexed right (they are read again), just not
// faster. An index being built is complete after it.
void withIndexCleared(Connection& connection, const std::function<void()>& deleteEverything);

// The keys of the customers that match a filter text, ascending: every word of
// the text occurs in one of the searched texts, or is the start of the pinyin
// initials or syllables of a name from one of its characters on. Uses the
// index when the file has a current one (records changed since it last saw
// them are read, or taken in first when there are many), else reads every
// record. An empty or blank text matches nothing here: callers treat it as no
// filter.
std::vector<qint64> matchingKeys(Connection& connection, const QString& filterText);

// The same answer as matchingKeys(), always worked out by reading every
// record: what the index must agree with.
std::vector<qint64> matchingKeysByReading(Connection& connection, const QString& filterText);

}  // namespace search
}  // namespace corvane
