// What a killed backup, restore or compaction leaves behind — a hidden file
// up to the database's size — goes at the next run of a command or the next
// start; a file another running process writes, and the user's own files
// with similar names, stay.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "Backup.h"
#include "Leftovers.h"
#include "Maintenance.h"
#include "SafetyFixture.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kPassword = QStringLiteral("leftover-test-password");

void writeFile(const QString& path, const QByteArray& data = QByteArrayLiteral("mine")) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The id of a process that has ended.
qint64 endedProcess() {
    QProcess done;
    done.start(QStringLiteral("/bin/true"), {});
    done.waitForFinished();
    return done.processId() ? done.processId() : 999999999;
}

// Runs the worker until a file matching `pattern` has data in `folder`, then
// kills it: what a kill in the middle of the copy leaves. Returns that name.
QString killWhileWriting(const QStringList& args, const QString& folder,
                         const QRegularExpression& pattern) {
    QProcess worker;
    worker.start(QStringLiteral(WORKER_PATH), args);
    if (!worker.waitForStarted()) return {};
    QString found;
    while (found.isEmpty() && worker.state() == QProcess::Running) {
        for (const QString& name : namesIn(folder))
            if (pattern.match(name).hasMatch() && QFileInfo(QDir(folder).filePath(name)).size())
                found = name;
        if (found.isEmpty()) QThread::msleep(2);
    }
    ::kill(static_cast<pid_t>(worker.processId()), SIGKILL);
    worker.waitForFinished(30000);
    return found;
}

}  // namespace

class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void theNextRunRemovesWhatAKilledOneLeft_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("left");
        QTest::newRow("backup") << "backup"
                                << "^\\.out\\.cvbak\\.[0-9]+-[0-9a-f]+\\.tmp$";
        QTest::newRow("restore") << "restore"
                                 << "^\\.SQLiteTest\\.sdb\\.恢复中\\.[0-9]+-[0-9a-f]+\\.tmp$";
        QTest::newRow("compaction") << "compact"
                                    << "^SQLiteTest\\.sdb\\.compact-[0-9]+-\\w{6}$";
    }
    void theNextRunRemovesWhatAKilledOneLeft() {
        QFETCH(QString, op);
        QFETCH(QString, left);
        test::ScratchDir dir;
        const QString database = dir.databaseFile();
        const QString source = dir.file(QStringLiteral("source.cvbak"));
        const QString target = dir.file(QStringLiteral("out.cvbak"));
        test::createCustomerDatabase(database, 20000);
        backup::writeBackup(database, test::kSafetyKey, source, kPassword);
        // The user's files that only look like ours.
        const QStringList mine{QStringLiteral(".out.cvbak.notes.tmp"),
                               QStringLiteral(".out.cvbak.123-abc.tmp.bak"),
                               QStringLiteral("SQLiteTest.sdb.compact-mine"),
                               QStringLiteral(".SQLiteTest.sdb.恢复中.tmp")};
        for (const QString& name : mine) writeFile(dir.file(name));
        const QStringList before = namesIn(dir.path());

        QStringList args{op, database, test::kSafetyKey};
        if (op == QLatin1String("backup")) args << target << kPassword;
        if (op == QLatin1String("restore")) args << source << kPassword;
        const QString leftover = killWhileWriting(args, dir.path(), QRegularExpression(left));
        QVERIFY2(!leftover.isEmpty(), "the worker finished before it could be killed");
        QVERIFY(QFileInfo::exists(dir.file(leftover)));

        // The same command again, to its end.
        if (op == QLatin1String("backup"))
            backup::writeBackup(database, test::kSafetyKey, target, kPassword);
        else if (op == QLatin1String("restore"))
            backup::restoreBackup(source, kPassword.toUtf8(), database, test::kSafetyKey);
        else
            sweepDatabase(database, test::kSafetyKey);
        QVERIFY(!QFileInfo::exists(dir.file(leftover)));
        for (const QString& name : mine)
            QVERIFY2(QFileInfo::exists(dir.file(name)), qPrintable(name));
        // Nothing else of ours stays behind.
        for (const QString& name : namesIn(dir.path()))
            QVERIFY2(before.contains(name) || name == QLatin1String("out.cvbak") ||
                         name.endsWith(QLatin1String("-journal")) ||
                         name.startsWith(QStringLiteral("SQLiteTest.sdb.恢复前-")),
                     qPrintable(name));
    }

    // At start the database folder is cleared of our leftovers alone.
    void startRemovesOnlyLeftoversOfEndedProcesses() {
        test::ScratchDir dir;
        const QString ended = QString::number(endedProcess());
        const QString running = QString::number(::getppid());
        const QStringList stale{
            QStringLiteral(".SQLiteTest.sdb.恢复中.%1-1f2e3d.tmp").arg(ended),
            QStringLiteral(".Corvane备份-20261214-101500.cvbak.%1-abc.tmp").arg(ended),
            QStringLiteral("SQLiteTest.sdb.compact-%1-Ab12Cd").arg(ended),
        };
        const QStringList kept{
            // Still being written by a running process.
            QStringLiteral(".SQLiteTest.sdb.恢复中.%1-1f2e3d.tmp").arg(running),
            QStringLiteral("SQLiteTest.sdb.compact-%1-Ab12Cd").arg(::getpid()),
            // Not our names: another database's, another suffix, a user's file.
            QStringLiteral(".other.sdb.恢复中.%1-1f2e3d.tmp").arg(ended),
            QStringLiteral("other.sdb.compact-%1-Ab12Cd").arg(ended),
            QStringLiteral(".report.xlsx.%1-abc.tmp").arg(ended),
            QStringLiteral("SQLiteTest.sdb.compact-%1-Ab12Cd.txt").arg(ended),
            QStringLiteral("SQLiteTest.sdb"),
        };
        for (const QString& name : stale + kept) writeFile(dir.file(name));
        // A link under one of our names, and the file it points to, stay.
        const QString linked = QStringLiteral(".x.cvbak.%1-abc.tmp").arg(ended);
        QVERIFY(QFile::link(dir.file(QStringLiteral("SQLiteTest.sdb")), dir.file(linked)));
        // A folder under one of our names stays too.
        const QString folder = QStringLiteral("SQLiteTest.sdb.compact-%1-Folder").arg(ended);
        QVERIFY(QDir(dir.path()).mkdir(folder));

        QCOMPARE(leftovers::removeStale(dir.path(), QStringLiteral("SQLiteTest.sdb")), 3);
        for (const QString& name : stale)
            QVERIFY2(!QFileInfo::exists(dir.file(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(dir.file(name)), qPrintable(name));
        QVERIFY(QFileInfo(dir.file(linked)).isSymLink());
        QVERIFY(QFileInfo(dir.file(folder)).isDir());
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "test_leftovers.moc"
