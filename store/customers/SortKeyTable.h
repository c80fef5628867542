#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

struct sqlite3;

namespace corvane {

class Connection;

// The collation keys of 客户名称 and 联系人, kept in the file so that sorting
// by them is a read of an index rather than collating every name again.
//
// Plain-SQL triggers on MyTable note the 序号 of every record added, changed
// or removed (by any tool holding the key, the sqlcipher shell too) in
// MyTable_SortKeyPending; the program takes the noted records in before it
// sorts. The keys are made again from scratch when the file has none yet or
// when they were made by another version of ICU's collation.
namespace sortkeys {

// Whether `column` has kept keys.
bool isKept(const QString& column);

// Gives the file the tables and triggers (once; quick afterwards). Keys of an
// existing file's records are made the first time a sort needs them.
void ensureTables(Connection& connection);

struct Status {
    bool present = false;   // the tables are there
    bool current = false;   // keys were made for every record, by this collation
    qint64 noted = 0;       // records changed since (counted up to a limit)
    qint64 generation = 0;  // changes whenever the keys change

    // Usable after taking in the noted records, which is quick.
    bool usable() const;
    // Bringing the keys up to date is long work, worth a progress window.
    bool needsLongWork() const { return present && !usable(); }
};
Status status(Connection& connection);

// Now and then during long work: `done` of `total`; false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Takes in the noted records, or makes every key again when the file has
// none or outdated ones. Stopped by `progress`, it leaves everything as it
// was and returns false; false too when the file lacks the tables.
bool bringUpToDate(Connection& connection, const Progress& progress = {});

// Every record's 序号 ordered by the kept keys of `column`, ties by 序号.
std::vector<qint64> readOrder(Connection& connection, const QString& column);

// For deleting every customer: the triggers to drop around the deletion
// (GLOB pattern), and what to do inside the same transaction afterwards.
inline constexpr char kTriggerPattern[] = "MyTable_SortKey_note_*";
void forgetAll(sqlite3* db);

}  // namespace sortkeys
}  // namespace corvane
