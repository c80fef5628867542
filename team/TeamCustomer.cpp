/*
 * Reads customer rows by position: customerSelectList() fixes the column order that
 * customerFromRow() relies on, so the two must change together.
 */
#include "TeamCustomer.h"

#include "CustomerRecords.h"
#include "TeamConnection.h"

namespace corvane::team {

const QStringList& customerFieldNames() {
    static const QStringList names = customerRecordColumns();
    return names;
}

QString customerSelectList() {
    return QStringLiteral("序号, ") + customerFieldNames().join(QStringLiteral(", ")) +
           QStringLiteral(", 行版本");
}

TeamCustomer customerFromRow(const TeamResult& result, int row) {
    TeamCustomer customer;
    const int fieldCount = int(customerFieldNames().size());
    // Column 0 is the key; with 11 fields, columns 1 to 11 follow and the row version is column
    // 12.
    customer.key = result.text(row, 0).toLongLong();
    for (int field = 0; field < fieldCount; ++field)
        customer.fields.append(result.text(row, field + 1));
    customer.rowVersion = result.text(row, fieldCount + 1).toLongLong();
    return customer;
}

}  // namespace corvane::team
