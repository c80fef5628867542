/*
 * Adapts the team server's customer operations to the CustomerRecords interface. Calls pass to
 * customers_, and recordChange() translates the outcome of an edit or deletion. Both members use
 * the same connection, held by reference, so it must outlive this object.
 */
#include "TeamCustomerRecords.h"

#include <QDateTime>

#include "TeamConnection.h"

namespace corvane::team {

namespace {

RecordChange recordChange(const TeamChange& change) {
    RecordChange result;
    switch (change.outcome) {
        case TeamChange::Outcome::Done:
            result.outcome = RecordChange::Outcome::Done;
            break;
        case TeamChange::Outcome::Changed:
            result.outcome = RecordChange::Outcome::Changed;
            break;
        case TeamChange::Outcome::Gone:
            result.outcome = RecordChange::Outcome::Gone;
            break;
    }
    // These hold the server's record after an edit or a conflict. After a deletion, or when the
    // record is gone, they are empty and 0.
    result.current = change.current.fields;
    result.rowVersion = change.current.rowVersion;
    result.message = change.message();
    return result;
}

}  // namespace

TeamCustomerRecords::TeamCustomerRecords(TeamConnection& connection)
    : connection_(connection), customers_(connection) {}

CustomerRecords::Added TeamCustomerRecords::add(const QStringList& fields) {
    const TeamCustomer added = customers_.add(fields);
    return {added.key, added.rowVersion};
}

RecordChange TeamCustomerRecords::edit(qint64 key, qint64 rowVersion, const QStringList& fields) {
    return recordChange(customers_.edit(key, rowVersion, fields));
}

RecordChange TeamCustomerRecords::moveToBin(const QString& keyText, qint64 rowVersion) {
    bool ok = false;
    const qint64 key = keyText.toLongLong(&ok);
    // An empty or non-numeric key is answered as Gone with its own message, without asking the
    // server.
    if (!ok) {
        RecordChange nothing;
        nothing.outcome = RecordChange::Outcome::Gone;
        nothing.message = QStringLiteral("请先在列表中选中要删除的客户");
        return nothing;
    }
    // The deletion time is this computer's local time, not the server's.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return recordChange(customers_.moveToBin(key, rowVersion, now));
}

// Gives a null QString both when the record does not exist and when its 类型 is NULL.
QString TeamCustomerRecords::storedStatus(qint64 key) {
    return connection_.scalar(QStringLiteral("SELECT 类型 FROM corvane.MyTable WHERE 序号 = $1"),
                              {key});
}

}  // namespace corvane::team
