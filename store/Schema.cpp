/*
 * Hands out the shared index list and builds connection settings by putting a fixed prefix before
 * the unchanged argument.
 */
#include "Schema.h"

namespace corvane::schema {

QStringList customerIndexes() { return kCreateCustomerIndexes; }

QString connectionString(const QString& databaseFile) {
    return QStringLiteral("DriverID=SQLite; Database=") + databaseFile;
}

QString passwordParam(const QString& databasePassword) {
    return QStringLiteral("Password=") + databasePassword;
}

}  // namespace corvane::schema
