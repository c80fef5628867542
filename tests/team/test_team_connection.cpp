// Connecting to a real server and talking to it: passwords right and wrong,
// the messages when there is no server, values as parameters, transactions
// and notifications.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <cstring>
#include <memory>

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamTestServer.h"

using namespace corvane::team;
using corvane::test::failureOf;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

// The tests share one server, but each creates a database of its own, so tables left by one are
// not seen by another.
class TestTeamConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() { TEAM_SERVER_REQUIRED(server_); }

    void rightAndWrongPasswords() {
        const TeamTestDatabase db = server_->createDatabase();
        {
            TeamConnection member(server_->settings(db.name, db.member), db.memberPassword);
            // Asks the server who is logged in, which proves that the session runs as the member
            // and not as some default user.
            QCOMPARE(member.scalar(QStringLiteral("SELECT current_user")), db.member);
            QCOMPARE(member.database(), db.name);
        }
        struct Attempt {
            QString user;
            QByteArray password;
        };
        // A wrong password, no password and an unknown user must all end in the same kind and the
        // same text, so the message does not tell which user names exist.
        for (const Attempt& attempt :
             {Attempt{db.member, QByteArray("wrong")}, Attempt{db.member, QByteArray()},
              Attempt{QStringLiteral("nobody_here"), db.memberPassword}}) {
            const TeamError error = failureOf([&] {
                TeamConnection(server_->settings(db.name, attempt.user), attempt.password);
            });
            QCOMPARE(error.kind(), TeamError::Kind::WrongPassword);
            QCOMPARE(error.message(), QStringLiteral("密码验证错误."));
        }
    }

    void unreachableServers() {
        const TeamTestDatabase db = server_->createDatabase();
        // The folder exists but holds no socket file, which is the case of a server that is not
        // running.
        QTemporaryDir empty;
        const TeamError noServer = failureOf([&] {
            // libpq takes a host that starts with a slash as the folder of a Unix socket, so this
            // attempt never touches the network.
            TeamConnection(TeamSettings::fromValues(
                               QStringLiteral("postgresql:///corvane?host=") + empty.path(),
                               QStringLiteral("sales1")),
                           "x");
        });
        QCOMPARE(noServer.kind(), TeamError::Kind::Unreachable);
        QCOMPARE(noServer.message(),
                 QStringLiteral("无法连接团队服务器：服务器没有运行（找不到它的套接字）"));

        const TeamError refused = failureOf([&] {
            // Nothing normally listens on port 1 of the loopback address, so the system refuses
            // the connection at once. Only the start of the message is compared, since more detail
            // may follow it.
            TeamConnection(TeamSettings::fromValues(QStringLiteral("postgresql://127.0.0.1:1/x"),
                                                    QStringLiteral("sales1")),
                           "x");
        });
        QCOMPARE(refused.kind(), TeamError::Kind::Unreachable);
        QVERIFY2(refused.message().startsWith(QStringLiteral("无法连接团队服务器：服务器拒绝连接")),
                 qPrintable(refused.message()));

        // A server that takes the connection and never answers.
        QTemporaryDir silent;
        // The socket listens but accept() is never called. The kernel still completes the client's
        // connect from the backlog, so the client gets through, sends its first packet and waits
        // for an answer that does not come.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // libpq builds the socket's file name from the port. The address names no port, so it
        // looks for the default 5432 in the given folder.
        const QByteArray path = QFile::encodeName(silent.filePath(QStringLiteral(".s.PGSQL.5432")));
        // The structure was zeroed above, so the copied path is terminated although the copy
        // itself leaves out the terminating zero.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(listening, 4), 0);
        // The listening socket must stay open until this attempt is over; closed earlier, the
        // connection would be refused instead of timing out.
        const TeamError timeout = failureOf([&] {
            TeamConnection(TeamSettings::fromValues(
                               QStringLiteral("postgresql:///corvane?host=") + silent.path(),
                               QStringLiteral("sales1")),
                           "x", 300);
        });
        ::close(listening);
        QCOMPARE(timeout.kind(), TeamError::Kind::Unreachable);
        QCOMPARE(timeout.message(), QStringLiteral("无法连接团队服务器：连接超时"));

        // The user and password are right here and the server answers, yet a missing database
        // still counts as Unreachable, not as WrongPassword or Statement.
        const TeamError noDatabase = failureOf([&] {
            TeamConnection(server_->settings(QStringLiteral("nosuchdb"), db.administrator),
                           db.administratorPassword);
        });
        QCOMPARE(noDatabase.kind(), TeamError::Kind::Unreachable);
        QVERIFY2(noDatabase.message().startsWith(
                     QStringLiteral("无法连接团队服务器：服务器上没有这个数据库")),
                 qPrintable(noDatabase.message()));
    }

    // A server on the network is reached with TLS, its certificate checked
    // against the root certificate and the server's name.
    void remoteServersNeedAVerifiedCertificate() {
        // A second server just for this test, because the shared one is started with the default
        // transport. It is a local variable and goes away with the test.
        TeamTestServer tls(TeamTestServer::Transport::Tls);
        TEAM_SERVER_REQUIRED(&tls);
        const TeamTestDatabase db = tls.createDatabase();
        // The name resolves nowhere: hostaddr takes the connection to the
        // loopback address, while the certificate is checked for the name.
        const auto address = [&](const char* host) {
            return QStringLiteral("postgresql://%1:%2/%3?hostaddr=127.0.0.1")
                .arg(QLatin1String(host))
                .arg(tls.port())
                .arg(db.name);
        };
        // The settings get the certificate as a bare file name together with this folder, so the
        // name has to be resolved against the folder and not the working directory.
        QTemporaryDir iniFolder;
        QVERIFY(QFile::copy(tls.certificateAuthority(), iniFolder.filePath("team-root.crt")));
        {
            const TeamSettings settings =
                TeamSettings::fromValues(address(corvane::test::kTlsHostName), db.member,
                                         QStringLiteral("team-root.crt"), iniFolder.path());
            // The connection goes to the loopback address, but hostaddr must not make the server
            // count as local: the host name decides.
            QVERIFY(!settings.isLocal());
            TeamConnection c(settings, db.memberPassword);
            // Asks the server about its own side of this very session; a boolean arrives as the
            // text "t".
            QCOMPARE(c.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = "
                                             "pg_backend_pid()")),
                     QStringLiteral("t"));
        }
        // Each attempt has one thing wrong: the first has the right name but no root certificate,
        // the second has the root certificate but a name the certificate was not issued for.
        struct Attempt {
            const char* host;
            QString rootCertificate;
            const char* reason;
        };
        for (const Attempt& attempt :
             {Attempt{corvane::test::kTlsHostName, QString(), "certificate verify failed"},
              Attempt{"other.corvane.test", QStringLiteral("team-root.crt"),
                      "does not match host name"}}) {
            const TeamError error = failureOf([&] {
                TeamConnection(TeamSettings::fromValues(address(attempt.host), db.member,
                                                        attempt.rootCertificate, iniFolder.path()),
                               db.memberPassword);
            });
            // A failed check ends the attempt before a session exists, so it is reported as
            // Unreachable. The Chinese opening is the program's, the reason after it is the
            // library's English text and tells the two cases apart.
            QCOMPARE(error.kind(), TeamError::Kind::Unreachable);
            QVERIFY2(error.message().startsWith(QStringLiteral(
                         "无法连接团队服务器：加密连接失败，服务器的证书无法验证")) &&
                         error.message().contains(QLatin1String(attempt.reason)),
                     qPrintable(error.message()));
        }
    }

    void valuesTravelAsParameters() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection c = server_->administratorOf(db);
        c.exec(QStringLiteral("CREATE TABLE 客户(名称 text, 备注 text)"));
        // Pasted into the statement, the quote would end the literal and the rest would drop the
        // table. As a parameter it is stored character by character, and row 0 below gives it back
        // unchanged.
        const QString hostile = QStringLiteral("盛世'); DROP TABLE 客户; --");
        // Four parameters fill two rows. The invalid QVariant stands for NULL, and the QByteArray
        // goes into a text column like a string.
        const TeamResult inserted =
            c.exec(QStringLiteral("INSERT INTO 客户 VALUES ($1, $2), ($3, $4)"),
                   {hostile, QVariant(), QStringLiteral(""), QByteArray("0123")});
        QCOMPARE(inserted.affectedRows(), 2);

        const TeamResult rows =
            c.exec(QStringLiteral("SELECT 名称, 备注 FROM 客户 ORDER BY 名称 DESC"));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.columnName(0), QStringLiteral("名称"));
        QCOMPARE(rows.text(0, 0), hostile);
        // NULL survives the round trip: isNull() reports it, and text() returns a null QString, so
        // a caller can tell it from a stored text.
        QVERIFY(rows.isNull(0, 1));
        QVERIFY(rows.text(0, 1).isNull());
        QCOMPARE(rows.text(1, 0), QStringLiteral(""));
        QVERIFY(!rows.isNull(1, 0));
        QCOMPARE(rows.bytes(1, 1), QByteArray("0123"));
        // What another client reads back.
        QCOMPARE(server_->psql(db.name, QStringLiteral("SELECT count(*) FROM 客户")).output,
                 QStringLiteral("2"));

        const TeamError failure =
            failureOf([&] { c.exec(QStringLiteral("SELECT * FROM 无此表")); });
        QCOMPARE(failure.kind(), TeamError::Kind::Statement);
        // 42P01 is PostgreSQL's code for an undefined table. The code stays the same whatever
        // language the server writes its messages in.
        QCOMPARE(failure.sqlState(), QStringLiteral("42P01"));
        QVERIFY2(failure.message().startsWith(QStringLiteral("团队服务器执行失败：")),
                 qPrintable(failure.message()));
    }

    void transactionsKeepAllOrNothing() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection c = server_->administratorOf(db);
        c.exec(QStringLiteral("CREATE TABLE t(v text UNIQUE)"));
        // Counts from a separate psql session, which sees committed rows only; the connection
        // under test would also see its own uncommitted ones.
        const auto count = [&] {
            return server_->psql(db.name, QStringLiteral("SELECT count(*) FROM t")).output;
        };
        {
            // Leaving the block destroys the transaction without a commit, which must roll the
            // insert back and leave the connection ready for the next one.
            TeamTransaction transaction(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("a")});
        }  // left without commit
        QCOMPARE(count(), QStringLiteral("0"));
        QVERIFY(!c.inTransaction());

        // A failed statement the caller went past: the commit must not pass
        // for a success.
        const TeamError error = failureOf([&] {
            TeamTransaction transaction(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("a")});
            try {
                // The second "a" breaks the UNIQUE rule, and PostgreSQL then marks the whole
                // transaction as failed. A COMMIT sent now is answered with a rollback and not
                // with an error, so commit() itself has to notice this and throw. The first "a" is
                // lost as well, hence the count of 0.
                c.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("a")});
            } catch (const TeamError&) {
            }
            transaction.commit();
        });
        QCOMPARE(error.kind(), TeamError::Kind::Statement);
        QCOMPARE(count(), QStringLiteral("0"));
        QVERIFY(!c.inTransaction());

        {
            // The same connection works normally after both failures, and the 1 counted below is
            // "b" alone.
            TeamTransaction transaction(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("b")});
            transaction.commit();
        }
        QCOMPARE(count(), QStringLiteral("1"));
    }

    void notificationsReachTheSocket() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection listener = server_->administratorOf(db);
        // Must come before the notification is sent: PostgreSQL delivers only to sessions already
        // listening on the channel.
        listener.listen(QStringLiteral("corvane_customers"));
        // Declared after the connection and so destroyed before it, which keeps the notifier from
        // watching a closed socket.
        QSocketNotifier notifier(qintptr(listener.socket()), QSocketNotifier::Read);
        QSignalSpy activated(&notifier, &QSocketNotifier::activated);

        const corvane::test::PsqlRun sent = server_->psql(
            db.name, QStringLiteral("SELECT pg_notify('corvane_customers', '盛世小卖部')"));
        QCOMPARE(sent.exitCode, 0);
        QList<TeamNotification> received;
        // A readable socket does not promise a complete notification, so this waits again until
        // one has been taken. The signal can only arrive inside wait(), which runs the event loop;
        // a notification sent earlier is not missed, because its data stays readable until it is
        // taken.
        while (received.isEmpty()) {
            QVERIFY(activated.wait(30000));
            received += listener.takeNotifications();
        }
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().channel, QStringLiteral("corvane_customers"));
        QCOMPARE(received.first().payload, QStringLiteral("盛世小卖部"));
    }
};

// No widgets are used; the application without a GUI still has the event loop that the socket
// notifier needs.
QTEST_GUILESS_MAIN(TestTeamConnection)
#include "test_team_connection.moc"
