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

// Creates a new database file through `connection` (its first statement
// creates the file): the customer table, the administrator table, the
// customer indexes, and the administrator row "admin" with the given password
// hash and date. Each statement commits by itself.
void createDatabase(Connection& connection, const QString& adminPasswordHash, const QDate& today);

// The stored administrator password (hash), or no value when there is none.
std::optional<QString> readAdminPassword(Connection& connection);

// Stores a new administrator password (hash) in every administrator row.
void writeAdminPassword(Connection& connection, const QString& adminPasswordHash);

}  // namespace corvane
