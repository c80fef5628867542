#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvane::team {

class TeamConnection;

struct Colleague {
    QString name;
    bool administrator = false;
};

// The team's colleagues: the server's login roles in the database's member
// or administrator group. Adding, resetting and removing are an
// administrator's (the server refuses anyone else); the password travels
// only as its SCRAM verifier, computed here.
class TeamColleagues {
public:
    explicit TeamColleagues(TeamConnection& connection);

    QList<Colleague> list();
    void add(const QString& name, const QByteArray& password, bool administrator);
    void resetPassword(const QString& name, const QByteArray& password);
    // Removes the log-in; the records the colleague entered stay.
    void remove(const QString& name);
    // The logged-in colleague's own new password (anyone may change theirs).
    void changeOwnPassword(const QByteArray& password);

private:
    TeamConnection& connection_;
};

}  // namespace corvane::team
