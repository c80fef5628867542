#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace corvane {

namespace team {
class TeamColleagues;
}

// 工具 → 团队成员… (team mode, for administrators): the colleagues who may
// log in to the team's customers. Adding one or resetting a password makes a
// first password that is shown once, to be passed on; it is never stored.
// Removing a colleague ends their log-in; the customers they entered stay.
// The server decides who may do this: a member's attempt is refused there.
class ColleaguesDialog : public QDialog {
    Q_OBJECT
public:
    ColleaguesDialog(team::TeamColleagues& colleagues, const QString& ownName,
                     QWidget* parent = nullptr);

    // Object names: ColleagueList, AddColleague, ResetColleaguePassword,
    // RemoveColleague, CloseColleagues.
    void addColleague();
    void resetPassword();
    void removeColleague();

    // A first password: 12 letters and digits, without look-alikes (0/O,
    // 1/l/I), from the system's random source.
    static QString newPassword();

private:
    void reload();
    // The chosen colleague's login name; empty (and said so) when none.
    QString chosenName();

    team::TeamColleagues& colleagues_;
    QString ownName_;
    QListWidget* list_ = nullptr;
};

}  // namespace corvane
