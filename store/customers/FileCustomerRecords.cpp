/*
 * Adds, edits, bins and looks up single customers directly on the file's connection. Row versions
 * passed in are ignored, and those given back are 0.
 */
#include "FileCustomerRecords.h"

#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerDeletion.h"

namespace corvane {

namespace {

// Positions in customerRecordColumns().
enum Field {
    Name,
    ContactPerson,
    ContactDetails,
    Position,
    Channel,
    Status,
    EnterpriseType,
    Industry,
    EditTime,
    Level,
    Remarks,
    FieldCount
};

// Pads a short list with empty texts, so that indexing up to Remarks stays in range and each
// marker gets a value.
QStringList complete(QStringList fields) {
    while (fields.size() < FieldCount) fields << QString();
    return fields;
}

}  // namespace

CustomerRecords::Added FileCustomerRecords::add(const QStringList& fields) {
    // kInsert's markers are in customerRecordColumns() order.
    connection_.execSQL(customerchanges::kInsert, complete(fields));
    return {connection_.lastInsertRowId(), 0};
}

RecordChange FileCustomerRecords::edit(qint64 key, qint64, const QStringList& given) {
    const QStringList f = complete(given);
    // The update's markers have their own order: position first, contact details second to last,
    // the key last. Changing the statement means changing this list with it.
    const QStringList values{f[Position], f[Name],           f[ContactPerson],
                             f[Channel],  f[Status],         f[EnterpriseType],
                             f[Industry], f[EditTime],       f[Level],
                             f[Remarks],  f[ContactDetails], QString::number(key)};
    RecordChange change;
    // No row changed means that no record has this key.
    if (connection_.execSQL(customerchanges::kUpdate, values) == 0) {
        change.outcome = RecordChange::Outcome::Gone;
        change.message = QStringLiteral("请先在列表中点击要编辑的客户");
        return change;
    }
    // The padded texts just written are returned without reading the record again.
    change.current = f;
    return change;
}

RecordChange FileCustomerRecords::moveToBin(const QString& keyText, qint64) {
    // A failure leaves as an exception; the default result means Done.
    deleteCustomer(connection_, keyText);
    return {};
}

QString FileCustomerRecords::storedStatus(qint64 key) {
    return connection_
        .execSQLScalar(QStringLiteral("SELECT 类型 FROM MyTable WHERE 序号 = ?"),
                       {QString::number(key)})
        .value_or(QString());
}

}  // namespace corvane
