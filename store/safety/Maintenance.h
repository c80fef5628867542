#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

class Connection;
class WorkProgress;

// The steps of a compaction, reported before each one starts.
enum class CompactionStep { Exporting, Checking, Replacing };
// Called before each step; it may throw to stop the compaction there (the
// old file then stays as it was).
using CompactionProgress = std::function<void(CompactionStep)>;

// Compacts the database file: every table, index, view, trigger and the
// header's version numbers are exported into a new file beside it, encrypted
// with the same key, which replaces the old file only once it is complete,
// checked (quick_check: every page decrypted, every b-tree whole) and on disk.
// Any failure leaves the old file as it was and removes the new one. No other
// connection may hold the file: close them all first (the compaction fails
// with "database is locked" otherwise). Returns the engine's memory to the
// system afterwards. Fails with the engine's message.
// `work`, when given, follows the copy in thousandths and can stop it until
// the check begins; stopped, the compaction fails with SQLITE_INTERRUPT and
// the old file stays as it was.
void sweepDatabase(const QString& databaseFile, const QString& databasePassword,
                   const CompactionProgress& progress = {}, WorkProgress* work = nullptr);

// The report on a connection: four sections (the connection's definition, our
// data-access layer, the database client, the session), each titled between
// two rule lines of 32 "=". Opens the connection when it is closed and keeps it
// open; a failure to open is written into the report, not raised. No password
// or password hash ever appears in it.
QStringList connectionReport(Connection& connection);

// Names of the main database's objects, ordered by their upper-case form.
enum class NameScope { Own, Any };  // Own leaves out the engine's "sqlite_" tables
QStringList tableNames(Connection& connection, bool tables, bool views, NameScope scope);

}  // namespace corvane
