#include "RecordCommands.h"

#include <QDateTime>

#include "ButtonBar.h"
#include "CustomerChanges.h"
#include "CustomerGrid.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "EditingPanel.h"
#include "Query.h"
#include "SafetyCommands.h"
#include "Session.h"
#include "StatusPanels.h"

namespace corvane {

namespace {

QString editTimeNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RecordCommands::RecordCommands(Session& session, EditingPanel& panel, CustomerGrid& grid,
                               const ButtonBar& bar, StatusPanels& status, SafetyCommands& safety,
                               QObject* parent)
    : QObject(parent),
      session_(session),
      panel_(panel),
      grid_(grid),
      bar_(bar),
      status_(status),
      safety_(safety) {
    setObjectName(QStringLiteral("recordCommands"));
}

void RecordCommands::searchCustomers() {
    grid_.resetSort();
    const QString text = bar_.searchText();
    grid_.showListing(customerlist::kSearch, customerlist::searchValues(text),
                      QStringLiteral("查询: ") + text);
}

void RecordCommands::refreshList() {
    grid_.showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    panel_.clear();
}

void RecordCommands::loadCurrentRecord() {
    panel_.loadRecord([this](const QString& column) { return grid_.currentField(column); });
}

void RecordCommands::tellWhereTheRecordIsListed(const QString& key) {
    // The 类型 as the file holds it, which is what the listings compare.
    status_.tellStoredType(
        session_.customerConnection()
            .execSQLScalar(QStringLiteral("SELECT 类型 FROM MyTable WHERE 序号 = ?"), {key})
            .value_or(QString()));
}

void RecordCommands::addCustomer() {
    const QString stamp = editTimeNow();
    const CustomerTexts t = panel_.texts();
    const QStringList values{t.name,    t.contactPerson, t.contactDetails, t.position,
                             t.channel, t.status,        t.enterpriseType, t.industry,
                             stamp,     t.level,         t.remarks};
    Connection& connection = session_.customerConnection();
    const Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Insert);
    connection.execSQL(customerchanges::kInsert, values);
    // The new record becomes the loaded one, so that 编辑 right after it
    // changes this record and not the one loaded before.
    const QString key = QString::number(connection.lastInsertRowId());
    panel_.setLoadedRecord(key, stamp);
    grid_.refreshAfterChange(note);
    tellWhereTheRecordIsListed(key);
}

void RecordCommands::editCustomer() {
    const QString stamp = editTimeNow();
    const CustomerTexts t = panel_.texts();
    const QString key = panel_.loadedKey();
    const QStringList values{t.position, t.name,           t.contactPerson,  t.channel,
                             t.status,   t.enterpriseType, t.industry,       stamp,
                             t.level,    t.remarks,        t.contactDetails, key};
    const Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Update, key);
    // No loaded record, or one deleted since: the statement changes no row,
    // and the user learns why instead of seeing nothing happen.
    if (session_.customerConnection().execSQL(customerchanges::kUpdate, values) == 0) {
        showMessage(QStringLiteral("请先在列表中点击要编辑的客户"));
        return;
    }
    panel_.setEditTime(stamp);
    grid_.refreshAfterChange(note);
    tellWhereTheRecordIsListed(key);
}

void RecordCommands::deleteSelectedCustomer() {
    const QString key = grid_.currentField(QStringLiteral("序号"));
    const Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Delete, key);
    // Into the recycle bin with its follow-ups, with the same delete statement.
    safety_.deleteSelected(key);
    grid_.refreshAfterChange(note);
    status_.setText(1, SafetyCommands::movedToBinText());
}

}  // namespace corvane
