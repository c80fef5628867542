/*
 * Builds the full list of customer index statements, the table's own before the statistics ones,
 * and the two prefixed texts for a connection.
 */
#include "Schema.h"

#include "CustomerStatistics.h"

namespace corvane::schema {

QStringList customerIndexes() { return kCreateCustomerIndexes + statistics::kCreateIndexes; }

QString connectionString(const QString& databaseFile) {
    return QStringLiteral("DriverID=SQLite; Database=") + databaseFile;
}

QString passwordParam(const QString& databasePassword) {
    return QStringLiteral("Password=") + databasePassword;
}

}  // namespace corvane::schema
