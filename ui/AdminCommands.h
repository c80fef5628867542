#pragma once

#include <QObject>

class QWidget;

namespace corvane {

class Session;

// 修改密码: checks the current administrator password, stores a new one and
// ends the program, so that the next start asks for the new password. In team
// mode the password is the user's own on the server.
class AdminCommands : public QObject {
    Q_OBJECT
public:
    AdminCommands(Session& session, QWidget* window);

    void changeAdminPassword();

private:
    void changeTeamPassword();

    Session& session_;
    QWidget* window_;
};

}  // namespace corvane
