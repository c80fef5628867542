// 添加, 编辑, 删除选中信息 and 删除数据库所有信息: one statement each, then the
// customer list is refreshed and the count text follows it. Add, edit and
// delete put the one changed key in place, which gives the refresh's rows
// without running the listing again. A record added or edited with a 类型
// that no status listing selects is listed under 全部客户 only, and status
// panel 1 says so.
#include <QDateTime>

#include "CustomerChanges.h"
#include "CustomerList.h"
#include "CustomerStatistics.h"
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

// What status panel 1 says about a record stored with a 类型 that none of the
// three status listings selects.
QString unlistedTypeHint(const QString& storedType) {
    return QStringLiteral("类型“%1”不是 跟进中、未成交 或 已成交：此客户只在全部客户中列出")
        .arg(storedType);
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

void MainWindow::tellWhereTheRecordIsListed(const QString& key) {
    // The 类型 as the file holds it, which is what the listings compare.
    const QString stored =
        customerConnection_
            .execSQLScalar(QStringLiteral("SELECT 类型 FROM MyTable WHERE 序号 = ?"), {key})
            .value_or(QString());
    if (statistics::kStatuses.contains(stored)) {
        // A hint about an earlier record would now mislead: what the panel
        // said before it comes back.
        if (!typeHint_.isEmpty() && panelText(1) == typeHint_) setPanelText(1, beforeTypeHint_);
        typeHint_.clear();
        return;
    }
    if (typeHint_.isEmpty() || panelText(1) != typeHint_) beforeTypeHint_ = panelText(1);
    typeHint_ = unlistedTypeHint(stored);
    setPanelText(1, typeHint_);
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
    const QString key = QString::number(customerConnection_.lastInsertRowId());
    setLoadedRecord(key, stamp);
    refreshAfterChange(note);
    tellWhereTheRecordIsListed(key);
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
    tellWhereTheRecordIsListed(controlText(recordIdEdit_));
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
