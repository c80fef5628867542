/*
 * Runs a PostgreSQL server of its own for the benchmark, in a temporary folder, by calling the
 * team-server.sh script. The constructor checks for the programs and calls start(), which runs the
 * script and picks the users, passwords and server address out of what it prints. Failures there
 * are not thrown but kept in problem_, with running_ false. Once it runs, settings() describes the
 * connection for a user and psqlSeconds() times SQL through psql; the destructor stops the server.
 */
#include "PrivateTeamServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "Error.h"
#include "Measure.h"

namespace corvane::bench {

namespace {

const QString kPostgresBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kPsql = QStringLiteral("/usr/bin/psql");
const QString kScript = QStringLiteral(CORVANE_SOURCE_DIR "/scripts/team-server.sh");
// What the script may take: initdb and the first start, a stop.
constexpr int kScriptTimeoutMs = 120000;

// Errors and normal output come merged in output, so a failure message carries whatever the script
// said.
struct ScriptRun {
    bool ok = false;
    QString output;
};

ScriptRun runScript(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{kScript} + arguments);
    const bool finished = process.waitForFinished(kScriptTimeoutMs);
    // A script that overruns its time is killed and counts as failed, whatever its exit code; what
    // it printed so far is still returned.
    if (!finished) process.kill();
    ScriptRun run;
    run.output = QString::fromUtf8(process.readAll()).trimmed();
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The value captured from the first line of `output` that matches `pattern`.
QString captured(const QString& output, const QString& pattern) {
    // With MultilineOption ^ and $ match at every line, so a pattern can find its line anywhere in
    // the output. No match gives an empty string, which start() treats as a failure.
    const QRegularExpressionMatch match =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

PrivateTeamServer::PrivateTeamServer() {
    if (!QFileInfo(kPostgresBin + QStringLiteral("initdb")).isExecutable() ||
        !QFileInfo(kPsql).isExecutable()) {
        // dir_ stays null on this path, so the destructor has nothing to stop.
        postgresMissing_ = true;
        problem_ = QStringLiteral(
                       "PostgreSQL 15 is not installed (%1, psql): "
                       "scripts/install-deps.sh installs it")
                       .arg(kPostgresBin);
        return;
    }
    running_ = start();
}

// initdb writes PG_VERSION, so without that file there is no server to stop. dir_ is destroyed
// only after this body, so the folder still exists while the script stops the server.
PrivateTeamServer::~PrivateTeamServer() {
    // Also after a failed start: the script may have started the server
    // before something later went wrong.
    if (!dir_ || !QFileInfo::exists(dir_->filePath(QStringLiteral("data/PG_VERSION")))) return;
    const ScriptRun stop = runScript({QStringLiteral("--stop"), dir_->path()});
    if (!stop.ok)
        std::fprintf(stderr, "  could not stop the team server in %s: %s\n",
                     qPrintable(dir_->path()), qPrintable(stop.output));
}

bool PrivateTeamServer::start() {
    // The socket's path must stay short: the system temporary folder.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/corvane-bench-team-XXXXXX"));
    if (!dir_->isValid()) {
        problem_ = QStringLiteral("cannot create a temporary folder: ") + dir_->errorString();
        return false;
    }
    const ScriptRun run = runScript({dir_->path()});
    if (!run.ok) {
        problem_ = QStringLiteral("team-server.sh failed: ") + run.output;
        return false;
    }
    // From "管理员：u1 密码：p1" this takes u1 and the next pattern p1. Neither may contain a space,
    // because \S+ ends there.
    administrator_ = captured(run.output, QStringLiteral("^管理员：(\\S+) 密码："));
    administratorPassword_ =
        captured(run.output, QStringLiteral("^管理员：\\S+ 密码：(\\S+)$")).toUtf8();
    member_ = captured(run.output, QStringLiteral("^成员：(\\S+) 密码："));
    memberPassword_ = captured(run.output, QStringLiteral("^成员：\\S+ 密码：(\\S+)$")).toUtf8();
    server_ = captured(run.output, QStringLiteral("^Server=(\\S+)$"));
    if (administrator_.isEmpty() || administratorPassword_.isEmpty() || member_.isEmpty() ||
        memberPassword_.isEmpty() || server_.isEmpty()) {
        problem_ = QStringLiteral("team-server.sh printed no user, password or Server= line: ") +
                   run.output;
        return false;
    }
    return true;
}

team::TeamSettings PrivateTeamServer::settings(const QString& user) const {
    return team::TeamSettings::fromValues(server_, user);
}

// Times a whole psql run, including its start and its connection, not just the SQL. Needs a server
// that started, since it uses dir_ and the administrator's data; throws Error if psql fails.
double PrivateTeamServer::psqlSeconds(const QString& sql) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // psql takes the password from this variable, so it neither prompts nor shows it among its
    // arguments.
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(administratorPassword_));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    // -X skips the user's psqlrc, which could change the run. A host that begins with a slash is
    // the folder of the Unix socket, here the temporary one.
    const QStringList arguments = {QStringLiteral("-X"), QStringLiteral("-q"),
                                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                   QStringLiteral("-h"), dir_->path(),
                                   QStringLiteral("-U"), administrator_,
                                   QStringLiteral("-d"), settings(administrator_).database(),
                                   QStringLiteral("-c"), sql};
    bool finished = false;
    const double seconds = secondsOf([&] {
        process.start(kPsql, arguments);
        // -1 waits without a limit, so long statements are not cut off.
        finished = process.waitForFinished(-1);
    });
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Error(QStringLiteral("psql failed: ") +
                    QString::fromUtf8(process.readAllStandardError()).trimmed());
    return seconds;
}

}  // namespace corvane::bench
