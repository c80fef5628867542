#pragma once

#include <QObject>

class QWidget;

namespace corvane {

class CustomerGrid;
class Session;
class StatusPanels;

// The follow-ups: the dialog of the current row's customer (跟进记录…, or a
// double click on a row), today's list (今日待跟进), and the notice after a
// log-in.
class FollowUpCommands : public QObject {
    Q_OBJECT
public:
    FollowUpCommands(Session& session, CustomerGrid& grid, StatusPanels& status, QWidget* owner);

    void openFollowUps();
    void listDueToday();
    // Panel 1 says how many customers are due today, if any.
    void showDueNotice();

private:
    Session& session_;
    CustomerGrid& grid_;
    StatusPanels& status_;
    QWidget* owner_;
};

}  // namespace corvane
