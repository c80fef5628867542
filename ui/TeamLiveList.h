#pragma once

#include <QObject>
#include <QTimer>
#include <set>

class QSocketNotifier;

namespace corvane {

class CustomerGrid;
class StatusPanels;

namespace team {
class TeamConnection;
}

// Keeps the customer grid following what colleagues change on the team
// server: the server announces every change of the customer table
// (LISTEN/NOTIFY) with the 序号 of the records a statement changed, and just
// those records are moved in the list, keeping the current record, the
// scroll position and whatever the editing panel holds. A notice without keys
// (many records, the table emptied) has the list read again as 刷新 would.
// The window's own changes are already in place and are not read twice.
class TeamLiveList : public QObject {
    Q_OBJECT
public:
    TeamLiveList(team::TeamConnection& connection, CustomerGrid& grid, StatusPanels& status,
                 QObject* parent = nullptr);

    // Changes arriving this close together are taken in with one reading.
    static constexpr int kGatherMs = 50;
    // Notices that came in with the answer to one of the window's own
    // statements wait in the connection, where the socket no longer tells of
    // them: they are looked for this often.
    static constexpr int kBackstopMs = 250;

private:
    void takeNotifications();
    void followColleagues();
    // Notes what one notice says changed.
    void noteChanged(const QString& payload);

    team::TeamConnection& connection_;
    CustomerGrid& grid_;
    StatusPanels& status_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer gather_;
    QTimer backstop_;
    // Gathered until the next reading.
    std::set<qint64> changedKeys_;
    bool readWhole_ = false;
};

}  // namespace corvane
