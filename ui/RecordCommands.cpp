// 添加, 编辑, 删除选中信息 and 删除数据库所有信息: one statement each, then the
// customer list is refreshed.
#include <QDateTime>

#include "CustomerChanges.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Query.h"

namespace corvane {

namespace {

QString editTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void MainWindow::refreshAfterChange() {
    // The change is stored. A list that was never opened (after a first start)
    // is opened now instead of reporting the closed list.
    if (customerList_->isOpen())
        customerList_->refresh();
    else
        listCustomers(customerlist::kAllRecords);
}

void MainWindow::addCustomer() {
    const QStringList values{
        controlText(customerNameEdit_),
        controlText(contactPersonEdit_),
        controlText(contactDetailsEdit_),
        controlText(positionBox_),
        controlText(channelBox_),
        controlText(statusBox_),
        controlText(enterpriseTypeBox_),
        controlText(industryBox_),
        editTime(),
        controlText(levelBox_),
        controlText(remarksEdit_),
    };
    customerConnection_.execSQL(customerchanges::kInsert, values);
    refreshAfterChange();
}

void MainWindow::editCustomer() {
    const QStringList values{
        controlText(positionBox_),        controlText(customerNameEdit_),
        controlText(contactPersonEdit_),  controlText(channelBox_),
        controlText(statusBox_),          controlText(enterpriseTypeBox_),
        controlText(industryBox_),        editTime(),
        controlText(levelBox_),           controlText(remarksEdit_),
        controlText(contactDetailsEdit_), controlText(recordIdEdit_),
    };
    customerConnection_.execSQL(customerchanges::kUpdate, values);
    refreshAfterChange();
}

void MainWindow::deleteSelectedCustomer() {
    const QString key = customerList_->fieldText(QStringLiteral("序号"));
    customerConnection_.execSQL(customerchanges::kDeleteOnePrefix + key);
    refreshAfterChange();
}

void MainWindow::deleteAllCustomers() {
    const QMessageBox::StandardButton answer =
        messageBox(this, QStringLiteral("你确定要删除所有数据吗？"), QStringLiteral("信息提示"),
                   BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    customerConnection_.execSQL(customerchanges::kDeleteAll);
    refreshAfterChange();
}

}  // namespace corvane
