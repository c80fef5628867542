// A kill (SIGKILL) at any moment of a delete-all, a backup, a restore or an
// automatic copy leaves the database whole with all of its records or none
// of the change, and no half-written file under a final name.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "AutoBackup.h"
#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "SafetyFixture.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kPassword = QStringLiteral("kill-test-password");
constexpr int kRecords = 20000;
constexpr int kKills = 6;

qint64 countOf(const QString& file, const QString& table) {
    Connection c(QStringLiteral("Count"));
    configureConnection(c, file, test::kSafetyKey);
    const bool exists =
        c.execSQLScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name=?"),
                        {table}) != QStringLiteral("0");
    if (!exists) return 0;
    return c.execSQLScalar(QStringLiteral("SELECT count(*) FROM ") + table).value().toLongLong();
}

// Starts the worker and kills it after `delayMs` (or lets it finish when
// negative). Returns how long it ran.
qint64 runWorker(const QStringList& args, int delayMs) {
    QProcess worker;
    worker.start(QStringLiteral(WORKER_PATH), args);
    if (!worker.waitForStarted() || !worker.waitForReadyRead(30000)) return -1;
    QElapsedTimer timer;
    timer.start();
    if (delayMs < 0) {
        worker.waitForFinished(120000);
    } else {
        QTest::qSleep(delayMs);
        ::kill(static_cast<pid_t>(worker.processId()), SIGKILL);
        worker.waitForFinished(30000);
    }
    return timer.elapsed();
}

}  // namespace

class TestSafetyKill : public QObject {
    Q_OBJECT

private slots:
    void aKilledOperationLeavesTheDatabaseWhole_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("delete all") << "deleteall";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
        QTest::newRow("automatic copy") << "autocopy";
    }
    void aKilledOperationLeavesTheDatabaseWhole() {
        QFETCH(QString, op);
        test::ScratchDir dir;
        const QString database = dir.databaseFile();
        // The backup to restore holds other records than the database.
        const QString source = dir.file(QStringLiteral("source.cvbak"));
        test::createCustomerDatabase(database, kRecords / 2);
        backup::writeBackup(database, test::kSafetyKey, source, kPassword);
        const QStringList inBackup = test::backupRows(source, kPassword);
        QFile::remove(database);
        test::createCustomerDatabase(database, kRecords);
        const QStringList original = test::customerRows(database);
        const QString target = dir.file(QStringLiteral("out.cvbak"));
        QStringList args{op, database, test::kSafetyKey};
        if (op == QLatin1String("backup")) args << target << kPassword;
        if (op == QLatin1String("restore")) args << source << kPassword;

        // A copy of the database to run the whole operation on, for its length.
        const QString pristine = dir.file(QStringLiteral("pristine.sdb"));
        QVERIFY(QFile::copy(database, pristine));
        const qint64 whole = runWorker(args, -1);
        QVERIFY(whole >= 0);
        QFile::remove(target);
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("SQLiteTest.sdb*")}))
            QFile::remove(dir.file(name));
        QDir(autobackup::folderFor(database)).removeRecursively();
        QVERIFY(QFile::copy(pristine, database));

        QRandomGenerator random(20261214);
        for (int i = 0; i < kKills; ++i) {
            runWorker(args, static_cast<int>(random.bounded(whole + 1)));
            QCOMPARE(test::integrityOf(database), QStringLiteral("ok"));
            const QStringList now = test::customerRows(database);
            if (op == QLatin1String("deleteall")) {
                const qint64 binned = countOf(database, QStringLiteral("MyTable_RecycleBin"));
                QVERIFY2((now == original && binned == 0) || (now.isEmpty() && binned == kRecords),
                         qPrintable(
                             QStringLiteral("%1 left, %2 in the bin").arg(now.size()).arg(binned)));
                if (now.isEmpty()) {
                    QFile::remove(database);
                    QVERIFY(QFile::copy(pristine, database));
                }
            } else if (op == QLatin1String("restore")) {
                QVERIFY(now == original || now == inBackup);
                if (now == inBackup) {
                    QFile::remove(database);
                    QVERIFY(QFile::copy(pristine, database));
                }
            } else {
                QCOMPARE(now, original);
            }
            // Under a final name only whole files.
            if (QFileInfo::exists(target)) {
                QCOMPARE(test::backupRows(target, kPassword), original);
                QFile::remove(target);
            }
            for (const QString& copy : autobackup::copies(autobackup::folderFor(database)))
                QCOMPARE(test::customerRows(copy), original);
        }
    }

    // The program killed while it runs leaves its journal behind. Killed
    // between two changes the journal holds nothing and the restore goes
    // ahead; killed inside a change that already reached the file the
    // restore says so, and after the next log-in (which rolls the change
    // back) it goes ahead as well.
    void aRestoreAfterAKillSucceeds_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("killed between changes") << "changed";
        QTest::newRow("killed inside a change") << "changing";
    }
    void aRestoreAfterAKillSucceeds() {
        QFETCH(QString, op);
        test::ScratchDir dir;
        const QString database = dir.databaseFile();
        const QString source = dir.file(QStringLiteral("source.cvbak"));
        test::createCustomerDatabase(database, 200);
        backup::writeBackup(database, test::kSafetyKey, source, kPassword);
        const QStringList inBackup = test::customerRows(database);

        QProcess worker;
        worker.start(QStringLiteral(WORKER_PATH), {op, database, test::kSafetyKey});
        QVERIFY(worker.waitForStarted());
        while (!worker.readAllStandardOutput().contains("waiting") &&
               worker.state() == QProcess::Running)
            worker.waitForReadyRead(1000);
        ::kill(static_cast<pid_t>(worker.processId()), SIGKILL);
        worker.waitForFinished(30000);
        QVERIFY(QFileInfo::exists(database + QStringLiteral("-journal")));

        const auto restore = [&]() -> QString {
            try {
                backup::restoreBackup(source, kPassword.toUtf8(), database, test::kSafetyKey);
            } catch (const StoreError& e) {
                return e.message();
            }
            return QString();
        };
        if (op == QLatin1String("changing")) {
            QFile journal(database + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::ReadOnly));
            const QString head = QString::fromLatin1(journal.read(8).toHex()) +
                                 QStringLiteral(" of %1 bytes").arg(journal.size());
            journal.close();
            const QString refused = restore();
            QVERIFY2(refused.startsWith(QStringLiteral("数据库还有未完成的修改（存在日志文件）")),
                     qPrintable(refused + QStringLiteral(" / journal ") + head));
            QCOMPARE(test::customerRows(database), inBackup);  // the log-in rolled it back
        }
        QCOMPARE(restore(), QString());
        QCOMPARE(test::customerRows(database), inBackup);
        QCOMPARE(test::integrityOf(database), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TestSafetyKill)
#include "test_safety_kill.moc"
