/*
 * Runs a private PostgreSQL server in a temporary folder and hands out databases and connections
 * on it. The constructor does all the starting: folder, superuser password, initdb, certificates
 * if TLS is wanted, pg_ctl, then a watchdog process. A failing step leaves its reason in problem_
 * and running_ false, so callers check the state before using the server. createDatabase() then
 * makes roles and a database through psql, and the connection helpers log in with the names and
 * passwords it returned. The folder holds the data, log, socket and certificates, so it has to
 * outlive the server process.
 */
#include "TeamTestServer.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>

namespace corvane::test {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kSuperuser = QStringLiteral("postgres");

bool runningAsRoot() { return ::geteuid() == 0; }

// Letters and digits only, so that createDatabase() can put the result between single quotes in
// SQL without escaping.
QByteArray randomPassword() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray password;
    // sizeof counts the terminating zero as well: 63 bytes, less 1, makes bounded(62), which gives
    // indexes 0 to 61.
    for (int i = 0; i < 20; ++i)
        password += kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)];
    return password;
}

// False when the account does not exist as well as when the change of owner is refused.
bool chownToNobody(const QString& path) {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody &&
           ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

}  // namespace

TeamTestServer::TeamTestServer(Transport transport) : tls_(transport == Transport::Tls) {
    if (!QFileInfo(kBin + QStringLiteral("initdb")).isExecutable() ||
        !QFileInfo(QStringLiteral("/usr/bin/psql")).isExecutable()) {
        // Kept apart from a failed start so that tests can skip instead of fail. dir_ stays null
        // on this path.
        binariesMissing_ = true;
        problem_ = QStringLiteral(
                       "PostgreSQL 15 is not installed (%1, psql): "
                       "scripts/install-deps.sh installs it")
                       .arg(kBin);
        return;
    }
    running_ = start();
}

// Runs a command to its end, as nobody when the tests are root and as the current user otherwise.
// True only for a normal exit with code 0; a command that cannot start, crashes or takes over two
// minutes gives false. Errors and normal output arrive mixed in `output`.
bool TeamTestServer::runAsServerUser(const QStringList& command, QString* output) const {
    QProcess process;
    // The server's user may enter this folder, which need not be so for the directory the tests
    // were started in.
    process.setWorkingDirectory(dir_->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (runningAsRoot())
        process.start(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} +
                command);
    else
        process.start(command.first(), command.mid(1));
    const bool finished = process.waitForFinished(120000);
    if (output) *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TeamTestServer::start() {
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvane-pg-XXXXXX"));
    if (!dir_->isValid()) {
        problem_ = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString folder = dir_->path();
    // Must come before initdb: a QTemporaryDir is open to its owner alone, and nobody has to
    // create the data folder inside it.
    if (runningAsRoot() && !chownToNobody(folder)) {
        problem_ = QStringLiteral("cannot hand %1 to the user nobody").arg(folder);
        return false;
    }
    superuserPassword_ = randomPassword();
    const QString pwfile = folder + QStringLiteral("/password");
    {
        // The inner scope closes the file, which flushes the password to disk before initdb reads
        // it.
        QFile file(pwfile);
        if (!file.open(QIODevice::WriteOnly) || file.write(superuserPassword_ + '\n') < 0) {
            problem_ = QStringLiteral("cannot write %1").arg(pwfile);
            return false;
        }
    }
    // initdb runs as nobody and has to be able to read the file.
    if (runningAsRoot()) chownToNobody(pwfile);
    QString output;
    // Password log-in holds for the Unix socket too, so psql() and the connections need a password
    // even locally. UTF8 is set outright, so the encoding does not depend on the machine's locale.
    const bool initialised = runAsServerUser(
        {kBin + QStringLiteral("initdb"), QStringLiteral("-D"), folder + QStringLiteral("/data"),
         QStringLiteral("-U"), kSuperuser, QStringLiteral("--auth=scram-sha-256"),
         QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
        &output);
    // Only initdb needs the file, so it goes whether or not initdb succeeded; later log-ins use
    // the copy in superuserPassword_.
    QFile::remove(pwfile);
    if (!initialised) {
        problem_ = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // Has to precede the start, since the server's options name server.crt and server.key.
    if (tls_ && !makeCertificates()) return false;
    // fsync off: the tests need no durability, and the machine is shared.
    // With TLS the server also listens on the loopback address, at a port
    // picked at random (tried again when taken).
    for (int attempt = 0;; ++attempt) {
        QString options = QStringLiteral("-k %1 -c fsync=off -c listen_addresses='%2'")
                              .arg(folder, tls_ ? QStringLiteral("127.0.0.1") : QString());
        if (tls_) {
            // bounded(40000) gives 0 to 39999, so the port lies between 20000 and 59999. Without
            // TLS port_ keeps its initial 5432, which then only names the socket file in this
            // server's own folder.
            port_ = 20000 + QRandomGenerator::global()->bounded(40000);
            options += QStringLiteral(
                           " -p %1 -c ssl=on -c ssl_cert_file=%2/server.crt "
                           "-c ssl_key_file=%2/server.key")
                           .arg(port_)
                           .arg(folder);
        }
        // The options travel as one argument after -o, which pg_ctl passes on to the server. With
        // -w it returns once the server accepts connections, so success means that psql can be run
        // straight away.
        if (runAsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                             folder + QStringLiteral("/data"), QStringLiteral("-l"),
                             folder + QStringLiteral("/log"), QStringLiteral("-o"), options,
                             QStringLiteral("-w"), QStringLiteral("start")},
                            &output))
            break;
        // Without TLS the first failure is final, as another try would change nothing. With TLS
        // attempts 0 to 4 each pick a new port, so the fifth failure gives up, with the server's
        // log added to the message.
        if (!tls_ || attempt == 4) {
            QFile log(folder + QStringLiteral("/log"));
            log.open(QIODevice::ReadOnly);
            problem_ = QStringLiteral("the server did not start: ") + output +
                       QString::fromUtf8(log.readAll());
            return false;
        }
    }
    // Should this process die without its destructor, the server and its
    // folder go too.
    const QString stop =
        QStringLiteral("%1 %2pg_ctl -D '%3/data' -m immediate stop")
            .arg(runningAsRoot() ? QStringLiteral("runuser -u nobody --") : QString(), kBin,
                 folder);
    // The shell looks once a second and leaves its loop when this process or the data folder is
    // gone. After a normal end no postmaster.pid is left, so it does nothing more. If the file is
    // still there, it stops the server and removes the folder only if the stop succeeded. Its
    // streams go to /dev/null so that it does not hold open a pipe on which someone waits for the
    // tests' output.
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec </dev/null >/dev/null 2>&1; while [ -d "
                        "/proc/%1 ] && [ -d '%2/data' ]; do sleep 1; done; "
                        "[ -f '%2/data/postmaster.pid' ] && %3 && rm -rf '%2'; true")
             .arg(QCoreApplication::applicationPid())
             .arg(folder, stop)});
    return true;
}

// Leaves ca.crt, server.crt and server.key in the folder, where the server's options and
// certificateAuthority() expect them. False, with problem_ set, at the first step that fails.
bool TeamTestServer::makeCertificates() {
    // A certificate authority of the test's own and a server certificate
    // it signed for kTlsHostName.
    const QString folder = dir_->path();
    QFile extensions(folder + QStringLiteral("/server.ext"));
    // Clients check the host name against the subjectAltName, so the name has to stand here and
    // not only in the subject.
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write(QByteArray("subjectAltName=DNS:") + kTlsHostName + '\n') < 0) {
        problem_ = QStringLiteral("cannot write the certificate's extensions");
        return false;
    }
    // Flushes the text to disk; openssl opens the file by name in the last step.
    extensions.close();
    const QString host = QString::fromLatin1(kTlsHostName);
    // The order matters: the authority first, then the server's key and request, then the signing,
    // which reads files from both. The authority's subject is added after the split because its
    // name contains spaces and must stay one argument.
    const QList<QStringList> steps = {
        QStringLiteral("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                       "-keyout ca.key -out ca.crt -days 2")
                .split(u' ') +
            QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=Corvane test authority")},
        QStringLiteral("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                       "-keyout server.key -out server.csr")
                .split(u' ') +
            QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + host},
        QStringLiteral("x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
                       "-out server.crt -days 2 -extfile server.ext")
            .split(u' '),
    };
    for (const QStringList& arguments : steps) {
        QProcess process;
        // The file names in the steps are relative and resolve here.
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("/usr/bin/openssl"), arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            problem_ = QStringLiteral("openssl failed: ") + QString::fromUtf8(process.readAll());
            return false;
        }
    }
    // The server reads its key only when no one else may.
    const QString key = folder + QStringLiteral("/server.key");
    QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
    // With the permissions just set, a key still owned by root could not be read by a server
    // running as nobody.
    if (runningAsRoot()) chownToNobody(key);
    return true;
}

QString TeamTestServer::certificateAuthority() const {
    return dir_->path() + QStringLiteral("/ca.crt");
}

TeamTestServer::~TeamTestServer() {
    // Runs before the members are destroyed, so the folder is still there. -w waits until the
    // server has stopped; otherwise dir_ would delete files still in use. An immediate stop skips
    // the final checkpoint, which data about to be deleted does not need.
    if (running_)
        runAsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                         dir_->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                         QStringLiteral("immediate"), QStringLiteral("-w"),
                         QStringLiteral("stop")});
}

QString TeamTestServer::socketFolder() const { return dir_ ? dir_->path() : QString(); }

// The host is a folder, which makes the client use the Unix socket in it; the port picks the
// socket file by name. Slashes are left unencoded in the path.
team::TeamSettings TeamTestServer::settings(const QString& database, const QString& user) const {
    return team::TeamSettings::fromValues(
        QStringLiteral("postgresql:///%1?host=%2&port=%3")
            .arg(database, QString::fromUtf8(QUrl::toPercentEncoding(socketFolder(), "/")))
            .arg(port_),
        user);
}

// With no user given it logs in as the superuser and ignores `password`. The password goes through
// the environment, so psql does not stop to ask for it.
PsqlRun TeamTestServer::psql(const QString& database, const QString& sql, const QString& user,
                             const QByteArray& password) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"),
                       QString::fromUtf8(user.isEmpty() ? superuserPassword_ : password));
    process.setProcessEnvironment(environment);
    // -X keeps a personal psqlrc from changing the output, and ON_ERROR_STOP makes an SQL error
    // show in the exit code.
    process.start(QStringLiteral("/usr/bin/psql"),
                  {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                   QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"),
                   QString::number(port_), QStringLiteral("-U"), user.isEmpty() ? kSuperuser : user,
                   QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    if (!process.waitForFinished(120000)) return {-1, QString(), QStringLiteral("psql hung")};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Roles belong to the whole server, not to one database, so their names carry the database's. The
// first call gives team1 with team1_admin, team1_sales1, team1_members and team1_administrators.
TeamTestDatabase TeamTestServer::createDatabase() {
    TeamTestDatabase db;
    db.name = QStringLiteral("team%1").arg(++databases_);
    db.administrator = db.name + QStringLiteral("_admin");
    db.administratorPassword = randomPassword();
    db.member = db.name + QStringLiteral("_sales1");
    db.memberPassword = randomPassword();
    const QString members = db.name + QStringLiteral("_members");
    const QString administrators = db.name + QStringLiteral("_administrators");
    // Each role comes after the group it joins, and the database after its owner. The
    // administrators' group is itself in the members' group, so an administrator has the members'
    // rights too.
    const QStringList statements = {
        QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(members),
        QStringLiteral("CREATE ROLE %1 NOLOGIN IN ROLE %2").arg(administrators, members),
        QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD '%2' IN ROLE %3")
            .arg(db.administrator, QString::fromLatin1(db.administratorPassword), administrators),
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
            .arg(db.member, QString::fromLatin1(db.memberPassword), members),
        QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(db.name, administrators),
    };
    for (const QString& statement : statements) {
        // One psql run for each statement: several in one -c would share a transaction, and CREATE
        // DATABASE refuses to run inside one.
        const PsqlRun run = psql(QStringLiteral("postgres"), statement);
        // Ends the whole test program, as no test could use a half-made database.
        if (run.exitCode != 0) qFatal("%s: %s", qPrintable(statement), qPrintable(run.errors));
    }
    return db;
}

team::TeamConnection TeamTestServer::administratorOf(const TeamTestDatabase& db) const {
    return team::TeamConnection(settings(db.name, db.administrator), db.administratorPassword);
}

team::TeamConnection TeamTestServer::memberOf(const TeamTestDatabase& db) const {
    return team::TeamConnection(settings(db.name, db.member), db.memberPassword);
}

// Catches TeamError only; any other exception passes through to the test.
team::TeamError failureOf(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const team::TeamError& error) {
        return error;
    }
    return team::TeamError(team::TeamError::Kind::Statement, QStringLiteral("(no failure)"));
}

}  // namespace corvane::test
