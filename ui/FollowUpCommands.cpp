/*
 * Joins the customer grid, the session's follow-up store and the status panels. The grid's current
 * row supplies the customer for the dialog, while the list and the notice both work from the
 * current date, read anew on each call. Nothing is remembered between calls.
 */
#include "FollowUpCommands.h"

#include <QDate>

#include "CustomerGrid.h"
#include "Dialogs.h"
#include "FollowUpDialog.h"
#include "FollowUps.h"
#include "ModalScript.h"
#include "Session.h"
#include "StatusPanels.h"

namespace corvane {

FollowUpCommands::FollowUpCommands(Session& session, CustomerGrid& grid, StatusPanels& status,
                                   QWidget* owner)
    : QObject(owner), session_(session), grid_(grid), status_(status), owner_(owner) {
    setObjectName(QStringLiteral("followUpCommands"));
}

void FollowUpCommands::openFollowUps() {
    bool isKey = false;
    const qint64 key =
        grid_.hasCurrentRow() ? grid_.currentField(QStringLiteral("序号")).toLongLong(&isKey) : 0;
    // isKey stays false both without a current row and when 序号 is not a whole number, so one
    // message covers both.
    if (!isKey) {
        showMessage(QStringLiteral("请先在列表中点击一位客户"));
        return;
    }
    FollowUpDialog dialog(session_.followUps(), key, grid_.currentField(QStringLiteral("客户名称")),
                          owner_);
    ModalScript::execDialog(dialog);
}

void FollowUpCommands::listDueToday() {
    // Most overdue first, as every listing command shows its own order.
    grid_.resetSort();
    grid_.showListing(followups::kDueListing, followups::dueValues(QDate::currentDate()),
                      QStringLiteral("今日待跟进"));
}

void FollowUpCommands::showDueNotice() {
    const qint64 due = session_.followUps().dueCount(QDate::currentDate());
    if (due > 0) status_.setText(1, followups::dueNotice(due));
}

}  // namespace corvane
