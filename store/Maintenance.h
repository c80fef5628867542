#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// Compacts the database file on a connection of its own, keyed with the
// database password: the engine rebuilds the file without its free pages and
// it stays encrypted with the same key. Fails with the engine's message.
void sweepDatabase(const QString& databaseFile, const QString& databasePassword);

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
