#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace corvane {

class Connection;

// Configures a connection for the database file: the connection string, then
// the password parameter. The connection stays closed until first used.
void configureConnection(Connection& connection, const QString& databaseFile,
                         const QString& databasePassword);

// What lies at the database path when the program starts.
enum class DatabaseFileState {
    Missing,     // no file (a folder of that name counts as none)
    Unfinished,  // an empty file, or one that the key opens and that has no
                 // administrator table and no row in any table: what an
                 // interrupted first start leaves behind
    Present,     // anything else, including a file the key does not open
};
// Looks without creating or changing anything (a journal left by a crash is
// rolled back, as any open does).
DatabaseFileState databaseFileState(const QString& databaseFile, const QString& databasePassword);

// Creates the database file named by `connection` (which is closed first and
// left open on the new file):
// the customer table, the administrator table, the customer indexes and the
// administrator row "admin" with the given password hash and date. The file
// is built and synced under a temporary name in the same folder, for its
// owner alone, and only then takes its name, so it is whole or absent
// whatever happens meanwhile. It replaces a Missing or Unfinished file only:
// a file that holds data is never overwritten. Throws StoreError.
void createDatabase(Connection& connection, const QString& adminPasswordHash, const QDate& today);

// The stored administrator password (hash), or no value when there is none.
std::optional<QString> readAdminPassword(Connection& connection);

// Stores a new administrator password (hash) in every administrator row.
void writeAdminPassword(Connection& connection, const QString& adminPasswordHash);

}  // namespace corvane
