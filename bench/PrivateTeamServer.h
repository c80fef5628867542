#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "TeamSettings.h"

namespace corvane::bench {

// A team server of the bench's own, made by scripts/team-server.sh in a
// temporary folder (a Unix socket there, no network) and stopped when this
// goes, also when the bench fails halfway.
class PrivateTeamServer {
public:
    PrivateTeamServer();
    ~PrivateTeamServer();
    PrivateTeamServer(const PrivateTeamServer&) = delete;
    PrivateTeamServer& operator=(const PrivateTeamServer&) = delete;

    bool isRunning() const { return running_; }
    // PostgreSQL 15 is not installed: the team figures are skipped.
    bool postgresMissing() const { return postgresMissing_; }
    // Why it is not running.
    const QString& problem() const { return problem_; }

    const QString& administrator() const { return administrator_; }
    const QByteArray& administratorPassword() const { return administratorPassword_; }
    const QString& member() const { return member_; }
    const QByteArray& memberPassword() const { return memberPassword_; }
    team::TeamSettings settings(const QString& user) const;

    // Seconds psql takes to run `sql` as the administrator, its output
    // discarded (process start and connection included). Throws Error when
    // psql fails.
    double psqlSeconds(const QString& sql) const;

private:
    bool start();

    std::unique_ptr<QTemporaryDir> dir_;
    bool running_ = false;
    bool postgresMissing_ = false;
    QString problem_;
    QString server_;
    QString administrator_;
    QByteArray administratorPassword_;
    QString member_;
    QByteArray memberPassword_;
};

}  // namespace corvane::bench
