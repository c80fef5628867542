#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSettings.h"

namespace corvane::test {

// A team database made for one test case, set up as scripts/team-server.sh
// sets up its own: the two group roles, the database owned by the
// administrators' group, an administrator who may create roles and a
// member. Corvane's tables are not there yet (an administrator's log-in
// makes them).
struct TeamTestDatabase {
    QString name;
    QString administrator;
    QByteArray administratorPassword;
    QString member;
    QByteArray memberPassword;
};

// What psql printed (unaligned, tuples only) and how it ended.
struct PsqlRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// A real PostgreSQL 15 server for the tests of one executable, started in a
// temporary folder and reached only through a Unix socket there; run as
// the user nobody when the tests run as root (the server refuses root).
// Stopped and removed when it goes; a watchdog stops it should the test
// process die first. Cheap new databases keep test cases apart.
class TeamTestServer {
public:
    // Socket: a Unix socket only. Tls: also the loopback address with TLS,
    // the server's certificate made for kTlsHostName by a certificate
    // authority of its own (certificateAuthority()).
    enum class Transport { Socket, Tls };

    explicit TeamTestServer(Transport transport = Transport::Socket);
    ~TeamTestServer();
    TeamTestServer(const TeamTestServer&) = delete;
    TeamTestServer& operator=(const TeamTestServer&) = delete;

    bool isRunning() const { return running_; }
    // Why it is not running: PostgreSQL missing (tests skip) or a failure.
    const QString& problem() const { return problem_; }
    bool binariesMissing() const { return binariesMissing_; }

    // The folder holding the server's socket.
    QString socketFolder() const;
    // The port (of the socket's name, and on the loopback address with TLS).
    int port() const { return port_; }
    // The root certificate that vouches for a Tls server.
    QString certificateAuthority() const;
    // The [Team] settings for a user of a database on this server.
    team::TeamSettings settings(const QString& database, const QString& user) const;

    // A fresh database with its groups, administrator and member.
    TeamTestDatabase createDatabase();
    // Logged in as the database's administrator, or as its member.
    team::TeamConnection administratorOf(const TeamTestDatabase& db) const;
    team::TeamConnection memberOf(const TeamTestDatabase& db) const;
    // Runs SQL with psql as the server's superuser (or as `user`).
    PsqlRun psql(const QString& database, const QString& sql, const QString& user = QString(),
                 const QByteArray& password = QByteArray()) const;

private:
    bool runAsServerUser(const QStringList& command, QString* output = nullptr) const;
    bool start();
    bool makeCertificates();

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray superuserPassword_;
    bool running_ = false;
    bool binariesMissing_ = false;
    QString problem_;
    int databases_ = 0;
    bool tls_ = false;
    int port_ = 5432;
};

// The failure `attempt` ends in; a Statement error saying "(no failure)"
// when it ends well.
team::TeamError failureOf(const std::function<void()>& attempt);

// The name in a Tls server's certificate.
inline constexpr char kTlsHostName[] = "team.corvane.test";

}  // namespace corvane::test

// Skips the test when the machine has no PostgreSQL 15, fails it when the
// server could not start.
#define TEAM_SERVER_REQUIRED(server)                                             \
    do {                                                                         \
        if ((server)->binariesMissing()) QSKIP(qPrintable((server)->problem())); \
        QVERIFY2((server)->isRunning(), qPrintable((server)->problem()));        \
    } while (false)
