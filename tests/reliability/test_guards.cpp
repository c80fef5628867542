// The guards around the data: the single-instance lock belongs to the
// database's folder and tells a foreign holder apart, Corvane.ini problems
// are named as what they are and a read-only one is never rewritten, the
// initial password leaves the file once changed, password guessing is slowed,
// and the process leaks nothing through core files or the toolkit's settings.
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Error.h"
#include "ExportTestSupport.h"
#include "PasswordRetryDelay.h"
#include "ProcessHardening.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "UiFixture.h"
#include "WindowSettings.h"

using namespace corvane;
using Outcome = SingleInstanceGuard::Outcome;

namespace {

struct FileState {
    QByteArray bytes;
    quint64 inode = 0;
    int mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    FileState s;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.inode = st.st_ino;
        s.mode = int(st.st_mode & 07777);
    }
    return s;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Points the runtime folder at `folder` while it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& folder) : previous_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", previous_); }

private:
    QByteArray previous_;
};

// While it lives, this thread reads and writes files by their permissions
// alone, as any user does, even when the tests run as root.
class DacOverrideDropped {
public:
    DacOverrideDropped() { set(false); }
    ~DacOverrideDropped() { set(true); }

private:
    static void set(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0) return;
        const quint32 bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (on)
            data[0].effective |= data[0].permitted & bits;
        else
            data[0].effective &= ~bits;
        syscall(SYS_capset, &header, data);
    }
};

}  // namespace

class TestGuards : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // --- The single-instance lock ---

    void twoInstallationsRunSideBySide() {
        QTemporaryDir a, b;
        SingleInstanceGuard first(QStringLiteral("Corvane"), a.path());
        SingleInstanceGuard second(QStringLiteral("Corvane"), b.path());
        QCOMPARE(first.outcome(), Outcome::Acquired);
        QCOMPARE(second.outcome(), Outcome::Acquired);
        QCOMPARE(first.lockFile(), QDir(a.path()).filePath("Corvane.lock"));
        SingleInstanceGuard again(QStringLiteral("Corvane"), a.path());
        QCOMPARE(again.outcome(), Outcome::AlreadyRunning);
        QVERIFY(again.problem().isEmpty());
    }

    // Something that is not Corvane holds the lock file: said, not silent.
    void foreignHolderIsNamed_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("another program's text") << QByteArray("hello\n");
        QTest::newRow("our name with a pid that does not hold it") << QByteArray("Corvane 1\n");
    }

    void foreignHolderIsNamed() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString lock = QDir(dir.path()).filePath("Corvane.lock");
        writeFile(lock, content);
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        SingleInstanceGuard guard(QStringLiteral("Corvane"), dir.path());
        ::close(fd);
        QCOMPARE(guard.outcome(), Outcome::HeldByOther);
        QVERIFY2(guard.problem().contains(QStringLiteral("它不是 Corvane")),
                 qPrintable(guard.problem()));
        QVERIFY(guard.problem().contains(QString::number(getpid())));
    }

    // A folder that takes no new file: the lock goes to the user's runtime
    // folder, named after the full path, and still keeps a second start out.
    void readOnlyInstallationLocksInTheRuntimeFolder() {
        QTemporaryDir installation, runtime;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RuntimeFolder env(runtime.path());
        test::WriteProtectedFolder readOnly(installation.path());
        SingleInstanceGuard first(QStringLiteral("Corvane"), installation.path());
        QCOMPARE(first.outcome(), Outcome::Acquired);
        QVERIFY(first.lockFile().startsWith(runtime.path() + QStringLiteral("/Corvane-")));
        SingleInstanceGuard second(QStringLiteral("Corvane"), installation.path());
        QCOMPARE(second.outcome(), Outcome::AlreadyRunning);
    }

    // The fallback folder must be the user's alone: one open to others, or
    // someone else's, is refused with a message (as root the test can give
    // the folder away; otherwise that row is skipped).
    void runtimeFolderOpenToOthersIsRefused_data() {
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("writable by everyone") << false;
        QTest::newRow("owned by another user") << true;
    }

    void runtimeFolderOpenToOthersIsRefused() {
        QFETCH(bool, otherOwner);
        if (otherOwner && getuid() != 0) QSKIP("only root can give a folder to another user");
        QTemporaryDir installation, runtime;
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), otherOwner ? 0700 : 0777) ==
                0);
        if (otherOwner)
            QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534), 0);
        RuntimeFolder env(runtime.path());
        test::WriteProtectedFolder readOnly(installation.path());
        SingleInstanceGuard guard(QStringLiteral("Corvane"), installation.path());
        QCOMPARE(guard.outcome(), Outcome::Unavailable);
        QVERIFY2(guard.problem().contains(otherOwner ? QStringLiteral("属于另一个用户")
                                                     : QStringLiteral("对其他用户开放")),
                 qPrintable(guard.problem()));
        QVERIFY(QDir(runtime.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        if (otherOwner) ::chown(QFile::encodeName(runtime.path()).constData(), getuid(), getgid());
    }

    // --- Corvane.ini ---

    void brokenSettingsFileIsDescribedAsSuch_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("a folder") << "folder"
                                  << "是一个文件夹";
        QTest::newRow("binary bytes") << "binary"
                                      << "已损坏";
        QTest::newRow("text without any setting") << "prose"
                                                  << "已损坏";
        QTest::newRow("unreadable") << "unreadable"
                                    << "无法读取配置文件";
    }

    void brokenSettingsFileIsDescribedAsSuch() {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        test::ScratchDir dir;
        const QString ini = Settings::iniPath();
        if (kind == "folder") QVERIFY(QDir().mkpath(ini));
        if (kind == "binary") writeFile(ini, QByteArray("\x00\x01\xfe\xff DatabasePassword", 21));
        if (kind == "prose") writeFile(ini, "这不是配置文件，只是一段文字。\n");
        std::unique_ptr<DacOverrideDropped> noOverride;
        if (kind == "unreadable") {
            writeFile(ini, "[General]\nDatabasePassword=k\n");
            QFile::setPermissions(ini, QFileDevice::Permissions());
            noOverride = std::make_unique<DacOverrideDropped>();
        }
        try {
            Settings::read();
            QFAIL("the broken file was read as if it were fine");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("中没有 DatabasePassword")));
        }
        // A first start does not write over it either.
        const FileState before = stateOf(ini);
        QVERIFY_THROWS_EXCEPTION(Error, Settings::prepareFirstStart());
        QCOMPARE(stateOf(ini), before);
        noOverride.reset();
    }

    // Read-only (by its mode, even for root): a first start that finds the
    // secrets uses them, and the remembered folders and window place write
    // nothing: the file stays as it is (content, inode, mode);
    // one that lacks a secret says so instead of rewriting or re-permissioning
    // it.
    void readOnlySettingsFileIsNeverRewritten_data() {
        QTest::addColumn<bool>("complete");
        QTest::newRow("every value") << true;
        QTest::newRow("no database key") << false;
    }

    void readOnlySettingsFileIsNeverRewritten() {
        QFETCH(bool, complete);
        test::ScratchDir dir;
        const QString ini = Settings::iniPath();
        writeFile(ini, complete ? "[General]\nDatabasePassword=key\nInitialAdminPassword=135790\n"
                                : "[General]\nSiteHost=h\n");
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0444) == 0);
        const FileState before = stateOf(ini);
        if (complete) {
            InstallSettings s;
            try {
                s = Settings::prepareFirstStart();
            } catch (const Error& e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(s.databasePassword, QStringLiteral("key"));
            QCOMPARE(s.initialAdminPassword, QStringLiteral("135790"));
            QVERIFY(!Settings::forgetInitialAdminPassword());
            // Nor do the conveniences remembered in it write it.
            WindowSettings::setExportFolder(dir.path());
            WindowSettings::setWindowGeometry(QRect(10, 20, 900, 600));
            WindowSettings::setColumnWidths({{QStringLiteral("客户名称"), 120}});
            Settings::setLastImportFolder(dir.path());
        } else {
            try {
                Settings::prepareFirstStart();
                QFAIL("a read-only file without a key was accepted");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(QStringLiteral("只读")), qPrintable(e.message()));
            }
        }
        QCOMPARE(stateOf(ini), before);
    }

    // Once the password is changed the initial one opens nothing: it leaves
    // Corvane.ini, and the rest of the file stays.
    void changedPasswordTakesTheInitialOneOutOfTheFile() {
        test::StartedWindow w;
        const InstallSettings before = Settings::read();
        QVERIFY(!before.initialAdminPassword.isEmpty());
        ModalScript::queuePrompt(before.initialAdminPassword);
        ModalScript::queuePrompt(QStringLiteral("新密码"));
        w.form->admin().changeAdminPassword();
        QSettings ini(Settings::iniPath(), QSettings::IniFormat);
        QVERIFY(!ini.contains(QStringLiteral("InitialAdminPassword")));
        QCOMPARE(Settings::read().databasePassword, before.databasePassword);
        QCOMPARE(Settings::read().siteHost, before.siteHost);
        QCOMPARE(QFile::permissions(Settings::iniPath()) & 0x0077, QFile::Permissions());
    }

    // --- Password guessing ---

    void waitsGrowAfterEachRefusalUpToThirtySeconds() {
        PasswordRetryDelay delay;
        qint64 now = 0;
        delay.setClock([&] { return now; });
        QList<int> waits;
        for (int i = 0; i < 8; ++i) {
            delay.refused();
            waits << delay.remainingSeconds();
        }
        QCOMPARE(waits, (QList<int>{1, 2, 4, 8, 16, 30, 30, 30}));
        now += 29500;  // the wait counts from the refusal
        QCOMPARE(delay.remainingSeconds(), 1);
        now += 500;
        QCOMPARE(delay.remainingSeconds(), 0);
        delay.accepted();
        delay.refused();
        QCOMPARE(delay.remainingSeconds(), 1);
    }

    // In the window: each refused entry makes the next prompt wait longer,
    // the wait is shown before the prompt, and giving up ends the command.
    void passwordChangeWaitsBeforeEachNewTry() {
        test::StartedWindow w;
        PasswordRetryDelay& delay = PasswordRetryDelay::forPasswordChange();
        delay.accepted();
        qint64 now = 1000000;
        QList<int> shown;
        bool keepWaiting = true;
        delay.setClock([&] { return now; });
        delay.setWaiter([&](int seconds) {
            shown << seconds;
            return keepWaiting;
        });
        for (int i = 0; i < 3; ++i) {
            ModalScript::queuePrompt(QStringLiteral("猜%1").arg(i));
            w.form->admin().changeAdminPassword();
        }
        QCOMPARE(shown, (QList<int>{1, 2}));
        QCOMPARE(ModalScript::prompts().size(), 3);
        keepWaiting = false;
        w.form->admin().changeAdminPassword();  // gives up at the countdown: no prompt
        QCOMPARE(shown, (QList<int>{1, 2, 4}));
        QCOMPARE(ModalScript::prompts().size(), 3);
        delay.setClock({});
        delay.setWaiter({});
        delay.accepted();
    }

    // --- Secrets stay in the process ---

    void coreDumpsAreDisabled() {
        const pid_t child = fork();
        if (child == 0) {
            const bool ok = disableCoreDumps();
            rlimit limit{};
            getrlimit(RLIMIT_CORE, &limit);
            const bool off =
                ok && limit.rlim_cur == 0 && limit.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0;
            _exit(off ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Qt's file dialog writes QtProject.conf into the user's configuration
    // folder when it closes; with the program's setting it writes nothing.
    void saveDialogLeavesNothingInTheHome() {
        QTemporaryDir home;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const auto useDialog = [] {
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            QTimer::singleShot(50, &dialog, &QDialog::reject);
            dialog.exec();
        };
        useDialog();
        const bool premise = QFile::exists(home.filePath("QtProject.conf"));
        QFile::remove(home.filePath("QtProject.conf"));
        keepToolkitSettingsOutOfHome();
        useDialog();
        const QStringList left =
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        qputenv("XDG_CONFIG_HOME", previous);
        QVERIFY2(premise, "the toolkit no longer writes its settings: this test proves nothing");
        QCOMPARE(left, QStringList());
    }
};

CORVANE_WIDGET_TEST_MAIN(TestGuards)
#include "test_guards.moc"
