// Corvane.ini: generated at a first start, owner-only, never overwritten.
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "Error.h"
#include "Settings.h"
#include "TestSupport.h"

using namespace corvane;

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void firstStartGeneratesSecretsOwnerOnly() {
        test::ScratchDir dir;
        const InstallSettings s = Settings::prepareFirstStart();
        // Only a minimum length is asked for, as the value itself differs from one installation to
        // the next.
        QVERIFY(s.databasePassword.size() >= 32);
        // The anchors demand exactly six digits; zeros in front are allowed, which is why the
        // password is matched as text and not as a number.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$"))
                    .match(s.initialAdminPassword)
                    .hasMatch());
        QVERIFY(s.siteHost.contains(QStringLiteral("example")));
        QVERIFY(s.contactLink.contains(QStringLiteral("example")));
        // In QFile's permission bits 0x0070 is the group and 0x0007 everyone else, so a result of
        // zero means that only the owner has access.
        QCOMPARE(QFile::permissions(Settings::iniPath()) & 0x0077, QFile::Permissions());
        // Reading the file afresh shows that the returned key was really stored and does not exist
        // in memory only.
        QCOMPARE(Settings::read().databasePassword, s.databasePassword);
        // A second first start (the database could not be created) keeps them.
        const InstallSettings again = Settings::prepareFirstStart();
        QCOMPARE(again.databasePassword, s.databasePassword);
        QCOMPARE(again.initialAdminPassword, s.initialAdminPassword);
    }

    // Values already in the file win over generated ones. The given key is far shorter than 32
    // characters, so the length seen for generated keys is not demanded of it.
    void givenValuesAreKept() {
        test::ScratchDir dir;
        dir.writeSettings(QStringLiteral("my key"), QStringLiteral("807392"));
        const InstallSettings s = Settings::prepareFirstStart();
        QCOMPARE(s.databasePassword, QStringLiteral("my key"));
        QCOMPARE(s.initialAdminPassword, QStringLiteral("807392"));
    }

    // Each generation gets a folder of its own; in a shared one the second call would find the
    // first key and keep it.
    void twoGenerationsDiffer() {
        QString first;
        {
            test::ScratchDir dir;
            first = Settings::prepareFirstStart().databasePassword;
        }
        test::ScratchDir dir;
        QVERIFY(Settings::prepareFirstStart().databasePassword != first);
    }

    // With no file present, read() reports an empty key and creates nothing, so only
    // prepareFirstStart() brings the file into being.
    void readingNeverWrites() {
        test::ScratchDir dir;
        const InstallSettings s = Settings::read();
        QVERIFY(s.databasePassword.isEmpty());
        QVERIFY(!QFile::exists(Settings::iniPath()));
    }

    void unwritableFolderFails() {
        // /proc takes no new files, whoever runs the test.
        setExecutableDirForTesting(QStringLiteral("/proc/self"));
        // The failure has to arrive as an exception, so that no caller goes on with secrets that
        // were never stored.
        QVERIFY_THROWS_EXCEPTION(Error, Settings::prepareFirstStart());
        setExecutableDirForTesting(QString());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
