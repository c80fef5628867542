// The follow-ups: the dialog of the current customer, today's list, and the
// notice after a log-in.
#include <QDate>

#include "CustomerList.h"
#include "Dialogs.h"
#include "FollowUpDialog.h"
#include "FollowUps.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"

namespace corvane {

void MainWindow::openFollowUps() {
    bool isKey = false;
    const qint64 key = customerList_->recNo() < 0
                           ? 0
                           : customerList_->fieldText(QStringLiteral("序号")).toLongLong(&isKey);
    if (!isKey) {
        showMessage(QStringLiteral("请先在列表中点击一位客户"));
        return;
    }
    FollowUpDialog dialog(customerConnection_, key,
                          customerList_->fieldText(QStringLiteral("客户名称")), this);
    ModalScript::execDialog(dialog);
}

void MainWindow::listDueToday() {
    listCustomers(followups::kDueListing, followups::dueValues(QDate::currentDate()),
                  QStringLiteral("今日待跟进"));
}

void MainWindow::showDueNotice() {
    const qint64 due = followups::dueCount(customerConnection_, QDate::currentDate());
    if (due > 0) setPanelText(1, followups::dueNotice(due));
}

}  // namespace corvane
