#pragma once

#include <QString>
#include <functional>
#include <vector>

struct sqlite3;

namespace corvane {

class Connection;

// The search index: a full-text table inside the database file that knows,
// for every customer, the pairs of neighbouring characters of its texts and
// the pinyin of its names (see SearchTerms.h). Triggers on MyTable keep it in
// the same transaction as every change, whichever code makes the change; the
// customer table and its statements stay exactly as they are.
namespace search {

// Registers the functions the index's triggers call. Every connection calls
// this when it opens: a connection without them cannot change MyTable once the
// file has an index. Returns the engine's result code.
int registerFunctions(sqlite3* db);

enum class IndexState {
    Missing,   // a file made before the index, or whose build was cancelled
    Outdated,  // made by an older rule, or lacking a trigger: to be built again
    Current,
};
IndexState indexState(Connection& connection);

// Called while the index is built with the records done so far and the total;
// returning false cancels the build.
using BuildProgress = std::function<bool(qint64 done, qint64 total)>;

// Builds the index from the customer table in one transaction, replacing any
// older one. Returns false when cancelled: the file is then as before.
bool buildIndex(Connection& connection, const BuildProgress& progress = {});

// Removes the index, its triggers and its tables.
void dropIndex(Connection& connection);

// For deleting every customer at once: runs `deleteEverything` with the
// record-by-record upkeep of the index off, then empties the index in one
// step. Both happen inside one savepoint: either both or neither. A deletion
// that leaves some records behind is still indexed right (they are read again),
// just not faster.
void withIndexCleared(Connection& connection, const std::function<void()>& deleteEverything);

// The keys of the customers that match a filter text, ascending: every word of
// the text occurs in one of the searched texts, or is the start of the pinyin
// initials or syllables of a name from one of its characters on. Uses the
// index when the file has a current one, else reads every record. An empty or
// blank text matches nothing here: callers treat it as no filter.
std::vector<qint64> matchingKeys(Connection& connection, const QString& filterText);

// The same answer as matchingKeys(), always worked out by reading every
// record: what the index must agree with.
std::vector<qint64> matchingKeysByReading(Connection& connection, const QString& filterText);

}  // namespace search
}  // namespace corvane
