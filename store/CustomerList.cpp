/*
 * Opens the customer list query, on a connection it opens first if needed, and gives the record
 * count and its label.
 */
#include "CustomerList.h"

#include "Connection.h"
#include "Error.h"
#include "Query.h"

namespace corvane {

QStringList customerlist::searchValues(const QString& searchText) {
    return {searchText, searchText, searchText};
}

int openCustomerList(Query& query, const QString& sql, const QStringList& values) {
    query.setSQL(sql, values);
    Connection* connection = query.connection();
    if (!connection) throw datasetError(query.name(), QStringLiteral("Connection is not defined"));
    if (!connection->isOpen()) connection->open();
    query.open();
    return query.recordCount();
}

// For example, 12 gives “共12”.
QString countText(int recordCount) { return QStringLiteral("共") + QString::number(recordCount); }

}  // namespace corvane
