// The single-instance guard: a second holder is refused while the first
// lives, and the guard vanishes with its process, even when it is killed.
#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "SingleInstance.h"

using corvane::SingleInstanceGuard;
using Outcome = SingleInstanceGuard::Outcome;

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // The guard is bound to the name and the folder together: the same pair is refused even within
    // one process, while another name in the same folder is free.
    void secondGuardInTheSameFolderIsRefused() {
        QTemporaryDir dir;
        SingleInstanceGuard first(QStringLiteral("Corvane"), dir.path());
        QCOMPARE(first.outcome(), Outcome::Acquired);
        SingleInstanceGuard second(QStringLiteral("Corvane"), dir.path());
        QCOMPARE(second.outcome(), Outcome::AlreadyRunning);
        SingleInstanceGuard other(QStringLiteral("Other"), dir.path());
        QCOMPARE(other.outcome(), Outcome::Acquired);
    }

    void guardVanishesWhenItsProcessIsKilled() {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QStringLiteral(HOLDER_PATH), {dir.path()});
        // The helper prints its line only after taking the guard, so waiting for it rules out a
        // race between the two processes.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("acquired"));
        {
            // The scope ends this attempt before the kill, leaving the helper as the only one that
            // could still block the last guard.
            SingleInstanceGuard meanwhile(QStringLiteral("Corvane"), dir.path());
            QCOMPARE(meanwhile.outcome(), Outcome::AlreadyRunning);
        }
        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        // A kill only sends the signal; the guard is sure to be gone once the process has ended.
        // SIGKILL lets no destructor run, so the release has to come from the system.
        QVERIFY(holder.waitForFinished(10000));
        SingleInstanceGuard after(QStringLiteral("Corvane"), dir.path());
        QCOMPARE(after.outcome(), Outcome::Acquired);
    }

    void unusableFolderIsUnavailable() {
        SingleInstanceGuard guard(QStringLiteral("Corvane"), QStringLiteral("/proc/no/such/dir"));
        // A folder that cannot be used is reported apart from a running instance, so a caller can
        // tell the two cases from each other.
        QCOMPARE(guard.outcome(), Outcome::Unavailable);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
