#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace corvane {

class Session;

// 工具 → 上传到团队服务器… (file mode): a one-person file moves up to a team
// server. Asks for the server's address, a login name and its password (an
// administrator's, on a new team database), copies every customer, follow-up
// and recycle-bin record into the server's empty tables, all or nothing, and
// says which lines in Corvane.ini switch the program to the server. The file
// stays as it was.
class TeamUploadCommand : public QObject {
    Q_OBJECT
public:
    // Adds the item (UploadToTeam) to `tools`.
    TeamUploadCommand(Session& session, QMenu* tools, QWidget* window);

    QAction* action() const { return action_; }
    void upload();

private:
    Session& session_;
    QWidget* window_;
    QAction* action_ = nullptr;
};

}  // namespace corvane
