/*
 * Sets up connections to the database file, creates its tables and first row, and reads or
 * replaces the administrator password hash. The SQL itself comes from schema; these functions
 * choose the statements, their order and their values.
 */
#include "Database.h"

#include "Connection.h"
#include "Schema.h"

namespace corvane {

void configureConnection(Connection& connection, const QString& databaseFile,
                         const QString& databasePassword) {
    connection.setConnectionString(schema::connectionString(databaseFile));
    connection.addParam(schema::passwordParam(databasePassword));
}

void createDatabase(Connection& connection, const QString& adminPasswordHash, const QDate& today) {
    // The tables come first because the indexes and the administrator row below need them.
    connection.execSQL(schema::kCreateCustomerTable);
    connection.execSQL(schema::kCreateAdminTable);
    for (const QString& index : schema::customerIndexes()) connection.execSQL(index);
    connection.execSQL(schema::kInsertAdmin, {QStringLiteral("admin"), adminPasswordHash,
                                              today.toString(QStringLiteral("yyyy-MM-dd"))});
}

std::optional<QString> readAdminPassword(Connection& connection) {
    return connection.execSQLScalar(schema::kSelectAdminPassword);
}

void writeAdminPassword(Connection& connection, const QString& adminPasswordHash) {
    connection.execSQL(schema::kUpdateAdminPassword, {adminPasswordHash});
}

}  // namespace corvane
