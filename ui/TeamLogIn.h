#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace corvane {

namespace team {
class TeamConnection;
class TeamSettings;
}  // namespace team

// Connects to the team server on a worker thread while the event loop goes
// on, so that a slow or unreachable server never freezes the window. Throws
// what the connection throws (TeamError: wrong password, unreachable).
std::unique_ptr<team::TeamConnection> connectToTeamServer(const team::TeamSettings& settings,
                                                          const QByteArray& password);

// "团队：<user>@<host>/<database>": who is logged in where, for the title
// bar and the status bar.
QString teamCaption(const team::TeamConnection& connection);

}  // namespace corvane
