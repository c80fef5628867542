/*
 * Turns server notifications into updates of the customer list. The socket notifier and the
 * backstop timer both lead to takeNotifications, which notes keys or a whole reading and starts
 * the gather timer; when that fires, followColleagues applies what was noted in one go. The
 * connection, grid and status panels are held by reference and must outlive this object.
 */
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
    // Notifications carry the sender's backend pid, so those equal to this connection's own are
    // skipped.
    const int ownServer = connection_.backendPid();
    bool colleagueChanged = false;
    try {
        for (const team::TeamNotification& n : connection_.takeNotifications()) {
            if (n.channel != kCustomerChannel || n.senderPid == ownServer) continue;
            colleagueChanged = true;
            noteChanged(n.payload);
        }
    } catch (...) {
        // The connection is gone: stop watching a dead socket, say it once.
        notifier_->setEnabled(false);
        backstop_.stop();
        throw;
    }
    // A running timer is not restarted: the reading comes about kGatherMs after the first notice,
    // and a steady stream can't keep postponing it.
    if (colleagueChanged && !gather_.isActive()) gather_.start();
}

// "INSERT 3,17": the keys a statement changed; "UPDATE *" (too many to name)
// and "TRUNCATE" name none.
void TeamLiveList::noteChanged(const QString& payload) {
    const qsizetype space = payload.indexOf(u' ');
    if (space < 0) {
        readWhole_ = true;
        return;
    }
    // For "INSERT 3,17" the space is at 6, so keys is "3,17" and 3 and 17 are noted. For "UPDATE
    // *" the "*" fails to parse and asks for a whole reading, which outranks keys already noted.
    const QStringView keys = QStringView(payload).mid(space + 1);
    for (const QStringView key : keys.split(u',')) {
        bool ok = false;
        const qint64 value = key.toLongLong(&ok);
        if (!ok) {
            readWhole_ = true;
            return;
        }
        changedKeys_.insert(value);
    }
}

void TeamLiveList::followColleagues() {
    const std::vector<qint64> keys(changedKeys_.begin(), changedKeys_.end());
    const bool whole = readWhole_;
    // Emptied before the list is touched, so notices taken in from here on count towards the next
    // reading.
    changedKeys_.clear();
    readWhole_ = false;
    Query* list = grid_.list();
    if (!list->isOpen()) return;
    QTableView* view = grid_.view();
    // Updating the list can move the view, so both scroll values are put back afterwards.
    const int scrolledTo = view->verticalScrollBar()->value();
    const int scrolledAcross = view->horizontalScrollBar()->value();
    if (whole)
        list->refresh();
    else
        list->applyOthersChanges(keys);
    view->verticalScrollBar()->setValue(scrolledTo);
    view->horizontalScrollBar()->setValue(scrolledAcross);
    status_.setText(0, countText(list->recordCount()));
}

}  // namespace corvane
