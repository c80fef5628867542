#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace corvane {

class CustomerGrid;
class StatusPanels;

namespace team {
class TeamConnection;
}

// Keeps the customer grid following what colleagues change on the team
// server: the server announces every change of the customer table
// (LISTEN/NOTIFY), and the list is read again as 刷新 would, keeping the
// current record, the scroll position and whatever the editing panel holds.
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

    team::TeamConnection& connection_;
    CustomerGrid& grid_;
    StatusPanels& status_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer gather_;
    QTimer backstop_;
};

}  // namespace corvane
