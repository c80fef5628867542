#include "CustomerList.h"

#include "Connection.h"
#include "Error.h"
#include "Query.h"

namespace corvane {

QStringList customerlist::searchValues(const QString& searchText) {
    return {searchText, searchText, searchText};
}

int openCustomerList(Query& query, const QString& sql, const QStringList& values) {
    Connection* connection = query.connection();
    // A list over another engine (the team's server) has no file to open.
    if (!connection && query.engine()) {
        query.reopen(sql, values);
        return query.recordCount();
    }
    if (!connection || !connection->isOpen()) {
        query.setSQL(sql, values);
        if (!connection)
            throw datasetError(query.name(), QStringLiteral("Connection is not defined"));
        connection->open();
        query.open();
    } else {
        // The same steps, with the old rows replaced once by the new ones: a
        // grid of a million rows lays out its row header once, not twice.
        query.reopen(sql, values);
    }
    return query.recordCount();
}

QString countText(int recordCount) { return QStringLiteral("共") + QString::number(recordCount); }

}  // namespace corvane
