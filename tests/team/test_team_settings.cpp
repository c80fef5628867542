// [Team] in Corvane.ini as an owner writes it: what is accepted, what is
// refused with which message, and what libpq is finally given.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "TeamError.h"
#include "TeamSettings.h"

using namespace corvane::team;

namespace {

QByteArray valueOf(const TeamSettings::Parameters& parameters, const char* keyword) {
    QByteArray found;
    for (const auto& [key, value] : parameters)
        if (key == keyword) found = value;  // the last one is what libpq keeps
    return found;
}

}  // namespace

class TestTeamSettings : public QObject {
    Q_OBJECT

private slots:
    void sectionPresence() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Corvane.ini"));
        QVERIFY(!TeamSettings::present(ini));
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("DatabasePassword"), QStringLiteral("x"));
        }
        QVERIFY(!TeamSettings::present(ini));
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Team/User"), QStringLiteral("sales1"));
        }
        QVERIFY(TeamSettings::present(ini));
    }

    void validation_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("rootCertificate");
        QTest::addColumn<QString>("refusal");  // a part of the message; empty: accepted
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("sslmode");      // what libpq gets (empty: not set)
        QTest::addColumn<QString>("sslrootcert");  // "ini:" = in the ini's folder

        const QString system = QString::fromLatin1(kSystemRootCertificates);
        QTest::newRow("socket folder") << "postgresql:///corvane?host=/tmp/team%20srv"
                                       << "sales1"
                                       << ""
                                       << "" << true << ""
                                       << "";
        QTest::newRow("default socket") << "postgresql:///corvane"
                                        << "sales1"
                                        << ""
                                        << "" << true << ""
                                        << "";
        QTest::newRow("localhost without TLS") << "postgresql://localhost:5432/corvane"
                                               << "sales1"
                                               << ""
                                               << "" << true << ""
                                               << "";
        QTest::newRow("loopback v4, sslmode kept")
            << "postgresql://127.0.0.1/corvane?sslmode=disable"
            << "sales1"
            << ""
            << "" << true << "disable"
            << "";
        QTest::newRow("loopback v6") << "postgresql://[::1]:5433/corvane"
                                     << "sales1"
                                     << ""
                                     << "" << true << ""
                                     << "";
        QTest::newRow("remote gets verify-full and the system roots")
            << "postgresql://db.example.com/corvane"
            << "sales1"
            << ""
            << "" << false << "verify-full" << system;
        QTest::newRow("remote asking verify-full")
            << "postgres://db.example.com:6543/corvane?sslmode=verify-full"
            << "sales1"
            << ""
            << "" << false << "verify-full" << system;
        QTest::newRow("remote with its own root certificate") << "postgresql://10.1.2.3/corvane"
                                                              << "sales1"
                                                              << "team-root.crt"
                                                              << "" << false << "verify-full"
                                                              << "ini:team-root.crt";
        QTest::newRow("remote, require is too weak")
            << "postgresql://db.example.com/corvane?sslmode=require"
            << "sales1"
            << ""
            << "sslmode=require" << false << ""
            << "";
        QTest::newRow("remote, no TLS") << "postgresql://db.example.com/corvane?sslmode=disable"
                                        << "sales1"
                                        << ""
                                        << "sslmode=disable" << false << ""
                                        << "";
        QTest::newRow("remote, verify-ca does not check the name")
            << "postgresql://db.example.com/corvane?sslmode=verify-ca"
            << "sales1"
            << ""
            << "sslmode=verify-ca" << false << ""
            << "";
        QTest::newRow("a remote host among local ones")
            << "postgresql://localhost,db.example.com/corvane?sslmode=prefer"
            << "sales1"
            << ""
            << "sslmode=prefer" << false << ""
            << "";
        QTest::newRow("hostaddr decides where it goes")
            << "postgresql://localhost/corvane?hostaddr=192.168.1.20&sslmode=disable"
            << "sales1"
            << ""
            << "sslmode=disable" << false << ""
            << "";
        QTest::newRow("root certificate missing") << "postgresql://db.example.com/corvane"
                                                  << "sales1"
                                                  << "missing.crt"
                                                  << "找不到团队服务器的根证书文件" << false << ""
                                                  << "";
        QTest::newRow("password in the address")
            << "postgresql://sales1:secret@db.example.com/corvane"
            << "sales1"
            << ""
            << "密码不能写在文件里" << false << ""
            << "";
        QTest::newRow("password as a parameter")
            << "postgresql:///corvane?host=/tmp&password=secret"
            << "sales1"
            << ""
            << "密码不能写在文件里" << true << ""
            << "";
        QTest::newRow("no server") << ""
                                   << "sales1"
                                   << ""
                                   << "缺少 Server" << true << ""
                                   << "";
        QTest::newRow("no user") << "postgresql:///corvane"
                                 << "  "
                                 << ""
                                 << "缺少 User" << true << ""
                                 << "";
        QTest::newRow("key=value form") << "host=/tmp dbname=corvane"
                                        << "sales1"
                                        << ""
                                        << "必须以 postgresql:// 开头" << true << ""
                                        << "";
        QTest::newRow("broken address") << "postgresql://db.example.com/corvane?nosuch=1"
                                        << "sales1"
                                        << ""
                                        << "不是有效的服务器地址" << false << ""
                                        << "";
    }

    void validation() {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, rootCertificate);
        QFETCH(QString, refusal);
        QFETCH(bool, local);
        QFETCH(QString, sslmode);
        QFETCH(QString, sslrootcert);

        QTemporaryDir dir;
        QFile certificate(dir.filePath(QStringLiteral("team-root.crt")));
        QVERIFY(certificate.open(QIODevice::WriteOnly));
        certificate.close();
        // Written by hand, as an owner pastes the lines team-server.sh printed.
        const QString ini = dir.filePath(QStringLiteral("Corvane.ini"));
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QString text = QStringLiteral("[General]\nDatabasePassword=0f1e2d3c\n\n[Team]\n");
            if (!server.isEmpty()) text += QStringLiteral("Server=") + server + u'\n';
            text += QStringLiteral("User=") + user + u'\n';
            if (!rootCertificate.isEmpty())
                text += QStringLiteral("RootCertificate=") + rootCertificate + u'\n';
            file.write(text.toUtf8());
        }

        if (!refusal.isEmpty()) {
            try {
                TeamSettings::read(ini);
                QFAIL("accepted");
            } catch (const TeamError& error) {
                QCOMPARE(error.kind(), TeamError::Kind::Settings);
                QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
            }
            return;
        }
        const TeamSettings settings = TeamSettings::read(ini);
        QCOMPARE(settings.isLocal(), local);
        QCOMPARE(settings.database(), QStringLiteral("corvane"));
        const TeamSettings::Parameters parameters = settings.connectionParameters();
        QCOMPARE(valueOf(parameters, "user"), user.toUtf8());
        QCOMPARE(valueOf(parameters, "dbname"), QByteArray("corvane"));
        QCOMPARE(valueOf(parameters, "client_encoding"), QByteArray("UTF8"));
        QVERIFY(valueOf(parameters, "password").isNull());
        QCOMPARE(QString::fromUtf8(valueOf(parameters, "sslmode")), sslmode);
        QCOMPARE(valueOf(parameters, "gssencmode") == "disable", !local);
        if (sslrootcert.startsWith(QStringLiteral("ini:")))
            sslrootcert = QDir(dir.path()).filePath(sslrootcert.mid(4));
        QCOMPARE(QString::fromUtf8(valueOf(parameters, "sslrootcert")), sslrootcert);
    }

    void socketFolderIsDecoded() {
        const TeamSettings settings = TeamSettings::fromValues(
            QStringLiteral("postgresql:///corvane?host=/tmp/team%20srv"), QStringLiteral("sales1"));
        QCOMPARE(valueOf(settings.connectionParameters(), "host"), QByteArray("/tmp/team srv"));
    }
};

QTEST_GUILESS_MAIN(TestTeamSettings)
#include "test_team_settings.moc"
