// 添加, 编辑, 删除选中信息 and 删除数据库所有信息: one statement each, then the
// customer list is refreshed and the count text follows it. Add, edit and
// delete put the one changed key in place, which gives the refresh's rows
// without running the listing again.
#include <QDateTime>

#include "CustomerChanges.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Query.h"
#include "SafetyCommands.h"
#include "SearchIndex.h"

namespace corvane {

namespace {

QString editTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void MainWindow::refreshAfterChange(const Query::ChangeNote& note) {
    // The change is stored. A list that was never opened (after a first start)
    // is opened now instead of reporting the closed list.
    if (customerList_->isOpen()) {
        customerList_->applyChange(note);
        setPanelText(0, countText(customerList_->recordCount()));
    } else {
        listCustomers(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    }
}

void MainWindow::setLoadedRecord(const QString& key, const QString& editTime) {
    setControlText(recordIdEdit_, key);
    setControlText(editTimeEdit_, editTime);
}

void MainWindow::addCustomer() {
    const QString stamp = editTime();
    const QStringList values{
        controlText(customerNameEdit_),
        controlText(contactPersonEdit_),
        controlText(contactDetailsEdit_),
        controlText(positionBox_),
        controlText(channelBox_),
        controlText(statusBox_),
        controlText(enterpriseTypeBox_),
        controlText(industryBox_),
        stamp,
        controlText(levelBox_),
        controlText(remarksEdit_),
    };
    const Query::ChangeNote note = customerList_->noteChange(Query::Change::Insert);
    customerConnection_.execSQL(customerchanges::kInsert, values);
    // The new record becomes the loaded one, so that 编辑 right after it
    // changes this record and not the one loaded before.
    setLoadedRecord(QString::number(customerConnection_.lastInsertRowId()), stamp);
    refreshAfterChange(note);
}

void MainWindow::editCustomer() {
    const QString stamp = editTime();
    const QStringList values{
        controlText(positionBox_),        controlText(customerNameEdit_),
        controlText(contactPersonEdit_),  controlText(channelBox_),
        controlText(statusBox_),          controlText(enterpriseTypeBox_),
        controlText(industryBox_),        stamp,
        controlText(levelBox_),           controlText(remarksEdit_),
        controlText(contactDetailsEdit_), controlText(recordIdEdit_),
    };
    const Query::ChangeNote note =
        customerList_->noteChange(Query::Change::Update, controlText(recordIdEdit_));
    // No loaded record, or one deleted since: the statement changes no row,
    // and the user learns why instead of seeing nothing happen.
    if (customerConnection_.execSQL(customerchanges::kUpdate, values) == 0) {
        showMessage(QStringLiteral("请先在列表中点击要编辑的客户"));
        return;
    }
    setControlText(editTimeEdit_, stamp);
    refreshAfterChange(note);
}

void MainWindow::deleteSelectedCustomer() {
    const QString key = customerList_->fieldText(QStringLiteral("序号"));
    const Query::ChangeNote note = customerList_->noteChange(Query::Change::Delete, key);
    // Into the recycle bin with its follow-ups, with the same delete statement.
    safety_->deleteSelected(key);
    refreshAfterChange(note);
    setPanelText(1, SafetyCommands::movedToBinText());
}

void MainWindow::deleteAllCustomers() {
    const QMessageBox::StandardButton answer =
        messageBox(this, QStringLiteral("你确定要删除所有数据吗？"), QStringLiteral("信息提示"),
                   BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    // Into the recycle bin, with the same delete statement.
    if (!safety_->deleteAll()) return;
    refreshAfterChange();
    setPanelText(1, SafetyCommands::movedToBinText());
}

}  // namespace corvane
