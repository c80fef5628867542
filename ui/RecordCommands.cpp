#include "RecordCommands.h"

#include <QDateTime>

#include "ButtonBar.h"
#include "CustomerGrid.h"
#include "CustomerList.h"
#include "CustomerRecords.h"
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
                               const ButtonBar& bar, StatusPanels& status, QObject* parent)
    : QObject(parent), session_(session), panel_(panel), grid_(grid), bar_(bar), status_(status) {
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
    // Where the engine keeps row versions, the version the texts were read at:
    // 编辑 and 删除 are refused if a colleague changed the record since.
    const QString versionColumn = QString::fromUtf16(kRowVersionColumn);
    panel_.setLoadedVersion(
        grid_.hasField(versionColumn) ? grid_.currentField(versionColumn).toLongLong() : 0);
}

void RecordCommands::tellWhereTheRecordIsListed(qint64 key) {
    // The 类型 as stored, which is what the listings compare.
    status_.tellStoredType(session_.records().storedStatus(key));
}

void RecordCommands::showCurrentRecord(const QString& key, const RecordChange& change) {
    const QStringList columns = customerRecordColumns();
    panel_.loadRecord([&](const QString& column) {
        if (column == QStringLiteral("序号")) return key;
        const qsizetype at = columns.indexOf(column);
        return at >= 0 && at < change.current.size() ? change.current.at(at) : QString();
    });
    panel_.setLoadedVersion(change.rowVersion);
}

void RecordCommands::addCustomer() {
    const QString stamp = editTimeNow();
    const CustomerTexts t = panel_.texts();
    // customerRecordColumns() order.
    const QStringList fields{t.name,    t.contactPerson, t.contactDetails, t.position,
                             t.channel, t.status,        t.enterpriseType, t.industry,
                             stamp,     t.level,         t.remarks};
    Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Insert);
    const CustomerRecords::Added added = session_.records().add(fields);
    note.key = added.key;
    // The new record becomes the loaded one, so that 编辑 right after it
    // changes this record and not the one loaded before.
    const QString key = QString::number(added.key);
    panel_.setLoadedRecord(key, stamp, added.rowVersion);
    grid_.refreshAfterChange(note);
    tellWhereTheRecordIsListed(added.key);
}

void RecordCommands::editCustomer() {
    const QString stamp = editTimeNow();
    const CustomerTexts t = panel_.texts();
    const QString keyText = panel_.loadedKey();
    bool loaded = false;
    const qint64 key = keyText.toLongLong(&loaded);
    // No loaded record: the user learns why instead of seeing nothing happen.
    if (!loaded) {
        showMessage(QStringLiteral("请先在列表中点击要编辑的客户"));
        return;
    }
    const QStringList fields{t.name,    t.contactPerson, t.contactDetails, t.position,
                             t.channel, t.status,        t.enterpriseType, t.industry,
                             stamp,     t.level,         t.remarks};
    const Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Update, keyText);
    const RecordChange change = session_.records().edit(key, panel_.loadedVersion(), fields);
    switch (change.outcome) {
        case RecordChange::Outcome::Done:
            panel_.setEditTime(stamp);
            panel_.setLoadedVersion(change.rowVersion);
            grid_.refreshAfterChange(note);
            tellWhereTheRecordIsListed(key);
            return;
        case RecordChange::Outcome::Changed:
            // Nothing was written: the panel shows what the colleague saved,
            // and the list follows the table.
            showCurrentRecord(keyText, change);
            grid_.refreshAfterChange();
            showMessage(change.message);
            return;
        case RecordChange::Outcome::Gone:
            if (session_.isTeam()) grid_.refreshAfterChange();
            showMessage(change.message);
            return;
    }
}

void RecordCommands::deleteSelectedCustomer() {
    const QString key = grid_.currentField(QStringLiteral("序号"));
    const QString versionColumn = QString::fromUtf16(kRowVersionColumn);
    const qint64 version =
        grid_.hasField(versionColumn) ? grid_.currentField(versionColumn).toLongLong() : 0;
    const Query::ChangeNote note = grid_.list()->noteChange(Query::Change::Delete, key);
    // Into the recycle bin with its follow-ups.
    const RecordChange change = session_.records().moveToBin(key, version);
    if (!change.done()) {
        // A colleague changed or deleted it since the list showed it:
        // nothing is deleted; the list shows the table as it is now.
        grid_.refreshAfterChange();
        showMessage(change.message);
        return;
    }
    grid_.refreshAfterChange(note);
    status_.setText(1, SafetyCommands::movedToBinText());
}

}  // namespace corvane
