#include "TeamLiveList.h"

#include <QScrollBar>
#include <QSocketNotifier>
#include <QTableView>

#include "CustomerGrid.h"
#include "CustomerList.h"
#include "ErrorHandler.h"
#include "StatusPanels.h"
#include "TeamConnection.h"

namespace corvane {

namespace {

const QString kCustomerChannel = QStringLiteral("corvane_customers");

}  // namespace

TeamLiveList::TeamLiveList(team::TeamConnection& connection, CustomerGrid& grid,
                           StatusPanels& status, QObject* parent)
    : QObject(parent), connection_(connection), grid_(grid), status_(status) {
    setObjectName(QStringLiteral("teamLiveList"));
    connection_.listen(kCustomerChannel);
    gather_.setSingleShot(true);
    gather_.setInterval(kGatherMs);
    connect(&gather_, &QTimer::timeout, this, [this] { guarded([this] { followColleagues(); }); });
    backstop_.setInterval(kBackstopMs);
    connect(&backstop_, &QTimer::timeout, this,
            [this] { guarded([this] { takeNotifications(); }); });
    backstop_.start();
    notifier_ = new QSocketNotifier(qintptr(connection_.socket()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this,
            [this] { guarded([this] { takeNotifications(); }); });
}

void TeamLiveList::takeNotifications() {
    const int ownServer = connection_.backendPid();
    bool colleagueChanged = false;
    try {
        for (const team::TeamNotification& n : connection_.takeNotifications())
            if (n.channel == kCustomerChannel && n.senderPid != ownServer) colleagueChanged = true;
    } catch (...) {
        // The connection is gone: stop watching a dead socket, say it once.
        notifier_->setEnabled(false);
        backstop_.stop();
        throw;
    }
    if (colleagueChanged && !gather_.isActive()) gather_.start();
}

void TeamLiveList::followColleagues() {
    Query* list = grid_.list();
    if (!list->isOpen()) return;
    QTableView* view = grid_.view();
    const int scrolledTo = view->verticalScrollBar()->value();
    const int scrolledAcross = view->horizontalScrollBar()->value();
    list->refresh();
    view->verticalScrollBar()->setValue(scrolledTo);
    view->horizontalScrollBar()->setValue(scrolledAcross);
    status_.setText(0, countText(list->recordCount()));
}

}  // namespace corvane
