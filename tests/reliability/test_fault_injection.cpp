// Failing writes and syncs, injected below the engine (an SQLite VFS of our
// own, as the engine's own crash tests do) and below the export (a file size
// limit, which is a full disk, and failing fsync() calls): every command
// either completes, or shows a message and leaves the database and any old
// file exactly as they were.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <functional>

#include "Connection.h"
#include "CustomerImport.h"
#include "Database.h"
#include "Error.h"
#include "ExportTestSupport.h"
#include "FaultVfs.h"
#include "FollowUps.h"
#include "ImportPlan.h"
#include "PasswordRetryDelay.h"
#include "ReplacingFile.h"
#include "SafetyCommands.h"
#include "Settings.h"
#include "UiFixture.h"

using namespace corvane;

// fsync() as this process sees it: the next `failingSyncs` syncs of regular
// files fail with EIO, as a disk that cannot write does.
namespace {
std::atomic<int> failingSyncs{0};
}

extern "C" int fsync(int fd) {
    struct stat st {};
    if (failingSyncs.load() > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        --failingSyncs;
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

const QString kNewPassword = QStringLiteral("新的密码");

// An installation made once by a real first start, with a few customers.
struct Template {
    QByteArray database;
    QByteArray settings;
    QString initialPassword;
    QString adminHash;  // as the first start stored it
};

Template& installation() {
    static Template t;
    return t;
}

// What the file holds, as the user would miss it: every customer with every
// column (the edit time aside, which differs from run to run), the
// administrator row with which password it accepts, and the key sequence.
QStringList contentOf(const QString& file, const QString& key) {
    Connection c;
    configureConnection(c, file, key);
    c.setOpenMode(Connection::OpenMode::ExistingOnly);
    QStringList lines{QStringLiteral("integrity: ") +
                      c.execSQLScalar(QStringLiteral("PRAGMA integrity_check")).value_or("?")};
    {
        Statement rows(c, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号"));
        while (rows.step()) {
            QStringList texts;
            for (int i = 0; i < rows.columnCount(); ++i)
                texts << (rows.columnName(i) == QStringLiteral("编辑时间") ? QString()
                                                                           : rows.text(i));
            lines << texts.join(QLatin1Char('|'));
        }
    }
    // The follow-ups, where they are and in the bin (made by a first deletion).
    for (const char* table : {"MyTable_FollowUp", "MyTable_RecycleBin_FollowUp"}) {
        if (c.execSQLScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                            {QLatin1String(table)}) == QStringLiteral("0"))
            continue;
        Statement rows(c,
                       QStringLiteral("SELECT * FROM %1 ORDER BY 序号").arg(QLatin1String(table)));
        while (rows.step()) {
            QStringList texts{QLatin1String(table)};
            for (int i = 0; i < rows.columnCount(); ++i) texts << rows.text(i);
            lines << texts.join(QLatin1Char('|'));
        }
    }
    Statement admin(c, QStringLiteral("SELECT 序号, 用户名, 登录时间, 密码 FROM MyTable_Admin"));
    while (admin.step()) {
        // A new hash is salted afresh each time: only whether it changed counts.
        const QString password = admin.text(3) == installation().adminHash
                                     ? QStringLiteral("initial password")
                                     : QStringLiteral("changed password");
        lines << QStringLiteral("admin %1 %2 %3 %4")
                     .arg(admin.text(0), admin.text(1), admin.text(2), password);
    }
    lines << QStringLiteral("sequence ") +
                 c.execSQLScalar(QStringLiteral("SELECT group_concat(name || seq) FROM "
                                                "sqlite_sequence"))
                     .value_or(QString());
    return lines;
}

using Command = std::function<void(MainWindow&)>;

// Customers "导入1", "导入2", … as an import reads them from a sheet.
class NumberedCustomers : public CustomerRecordSource {
public:
    explicit NumberedCustomers(int count) : count_(count) {}
    bool next(QStringList& record) override {
        if (done_ >= count_) return false;
        ++done_;
        record = QStringList(importfield::kCount, QString());
        record[importfield::kName] = QStringLiteral("导入%1").arg(done_);
        record[importfield::kContact] =
            QStringLiteral("1390000%1").arg(done_, 4, 10, QLatin1Char('0'));
        return true;
    }
    int percentRead() const override { return 100 * done_ / count_; }

private:
    int count_;
    int done_ = 0;
};

struct Outcome {
    bool failed = false;  // the user was told (an error reached the handler, or a box)
    QString message;
    bool faultInjected = false;
    int operations = 0;
    QStringList content;
    qint64 journalBytes = 0;  // left beside the database once the command ended
};

// Copies the installation into a fresh folder, logs in, runs the command with
// the n-th write or sync failing (0: none), closes the window and reads the
// file back with a connection of its own.
Outcome runWithFault(const Command& command, int failAt, bool persistent,
                     bool fillingDisk = false) {
    test::ScratchDir dir;
    test::writeFile(dir.databaseFile(), installation().database);
    test::writeFile(Settings::iniPath(), installation().settings);
    const QString key = Settings::read().databasePassword;
    Outcome outcome;
    ModalScript::begin();
    {
        ModalScript::queuePrompt(installation().initialPassword);
        MainWindow form;
        form.startUp();
        // The log-in's automatic copy writes in the background: done first,
        // so that the faults hit the command alone.
        form.safetyCommands()->waitForAutomaticCopy();
        form.records().refreshList();
        ModalScript::boxes().clear();
        if (fillingDisk)
            test::FaultVfs::fillDisk(failAt > 0 ? failAt : 1 << 30);
        else
            test::FaultVfs::arm(failAt > 0 ? failAt : 1 << 30, persistent);
        try {
            command(form);
        } catch (const Error& e) {
            outcome.failed = true;
            outcome.message = e.message();
        }
        test::FaultVfs::disarm();
        outcome.journalBytes = QFileInfo(dir.databaseFile() + QStringLiteral("-journal")).size();
        for (const ModalScript::Box& box : ModalScript::boxes())
            if (box.icon == BoxIcon::Critical || box.icon == BoxIcon::Warning) {
                outcome.failed = true;
                outcome.message = box.text;
            }
        outcome.faultInjected = test::FaultVfs::fired();
        outcome.operations = test::FaultVfs::operations();
    }
    ModalScript::end();
    outcome.content = contentOf(dir.databaseFile(), key);
    return outcome;
}

}  // namespace

class TestFaultInjection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        test::FaultVfs::install();
        PasswordRetryDelay::forPasswordChange().setWaiter([](int) { return true; });
        ModalScript::begin();
        test::StartedWindow w;
        for (const char* name : {"甲公司", "乙公司", "丙公司"}) w.add(QString::fromUtf8(name));
        // Follow-ups of two customers: deletions move them into the bin.
        const QDateTime at(QDate(2026, 12, 1), QTime(9, 0));
        for (qint64 customer : {1, 2, 2})
            followups::add(w.form->customerConnection(), customer, QStringLiteral("电话"),
                           QStringLiteral("跟进 %1").arg(customer), QDate(2026, 12, 2), at);
        installation().initialPassword = Settings::read().initialAdminPassword;
        installation().settings = test::fileBytes(Settings::iniPath());
        w.form.reset();
        installation().database = test::fileBytes(w.dir.databaseFile());
        Connection c;
        configureConnection(c, w.dir.databaseFile(), Settings::read().databasePassword);
        installation().adminHash = readAdminPassword(c).value_or(QString());
        ModalScript::end();
    }

    void everyFailureIsToldAndChangesNothing_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("persistent");
        const QList<QPair<const char*, Command>> commands = {
            {"添加",
             [](MainWindow& f) {
                 f.setControlText(f.control<QLineEdit>("LabeledEdit_name"),
                                  QStringLiteral("新客户"));
                 f.records().addCustomer();
             }},
            {"编辑",
             [](MainWindow& f) {
                 f.setControlText(f.control<QLineEdit>("Edit_ID"), QStringLiteral("2"));
                 f.setControlText(f.control<QLineEdit>("LabeledEdit_name"), QStringLiteral("改名"));
                 f.records().editCustomer();
             }},
            {"删除",
             [](MainWindow& f) {
                 f.customerList()->setRecNo(1);
                 f.records().deleteSelectedCustomer();
             }},
            {"删除数据库所有信息",
             [](MainWindow& f) {
                 ModalScript::queueButton(QMessageBox::Ok);
                 f.maintenance().deleteAllCustomers();
             }},
            {"压缩", [](MainWindow& f) { f.maintenance().compactDatabase(); }},
            {"修改密码",
             [](MainWindow& f) {
                 ModalScript::queuePrompt(installation().initialPassword);
                 ModalScript::queuePrompt(kNewPassword);
                 f.admin().changeAdminPassword();
             }},
        };
        for (const auto& [name, command] : commands) {
            QTest::addRow("%s, disk full", name) << command << true;
            QTest::addRow("%s, one failing write or sync", name) << command << false;
        }
    }

    void everyFailureIsToldAndChangesNothing() {
        QFETCH(Command, command);
        QFETCH(bool, persistent);
        const Outcome clean = runWithFault(command, 0, false);
        QVERIFY2(!clean.failed, qPrintable(clean.message));
        QVERIFY(clean.operations > 0);
        const Outcome untouched = runWithFault([](MainWindow&) {}, 0, false);
        // The writes and syncs of the command fail in turn: every one of the
        // first few, then a spread, and the last ones.
        QList<int> failing;
        for (int n = 1; n <= clean.operations; ++n)
            if (n <= 6 || n >= clean.operations - 2 || n % 5 == 0) failing << n;
        for (int n : failing) {
            const Outcome o = runWithFault(command, n, persistent);
            QVERIFY(o.faultInjected);
            const QString where = QStringLiteral("failing operation %1 of %2: %3")
                                      .arg(n)
                                      .arg(clean.operations)
                                      .arg(o.message);
            if (o.failed) {
                QVERIFY2(!o.message.trimmed().isEmpty(), qPrintable(where));
                // In exclusive locking mode the engine commits by clearing the
                // journal's header and then syncs the journal once more: when
                // that last sync fails it reports the error although the
                // change is already in place. Whole, never half.
                if (n == clean.operations && o.content == clean.content) continue;
                QVERIFY2(
                    o.content == untouched.content,
                    qPrintable(where + QStringLiteral("\nchanged although a failure was shown:\n") +
                               o.content.join('\n')));
            } else {
                // Not told: then the change must be there, whole.
                QVERIFY2(o.content == clean.content,
                         qPrintable(where +
                                    QStringLiteral("\nno message, but the change is not whole:\n") +
                                    o.content.join('\n')));
            }
        }
    }

    // A disk that fills up is told as such, in Chinese, with what stayed as
    // it was: the file holds what it held, and no journal is left to keep the
    // disk full. The import is checked where the store raises its failure
    // (the import command shows that text after "导入失败：").
    void aFullDiskIsToldAndLeavesNothingBehind_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("unchanged");
        QTest::newRow("删除数据库所有信息") << Command([](MainWindow& f) {
            ModalScript::queueButton(QMessageBox::Ok);
            f.maintenance().deleteAllCustomers();
        }) << QStringLiteral("没有删除任何记录");
        QTest::newRow("导入") << Command([](MainWindow& f) {
            // Planned first, as the preview does, then imported as planned.
            ImportPlan plan;
            {
                CustomerIndex index(f.customerConnection());
                ImportPlanner planner(index);
                NumberedCustomers planned(800);
                QStringList record;
                qint64 row = 0;
                while (planned.next(record)) planner.add(record, ++row);
                plan = planner.take();
            }
            NumberedCustomers rows(800);
            importCustomers(f.customerConnection(), rows, plan, DuplicateChoice::AddAnyway,
                            QDateTime::currentDateTime(), {});
        }) << QString();
    }
    void aFullDiskIsToldAndLeavesNothingBehind() {
        QFETCH(Command, command);
        QFETCH(QString, unchanged);
        const Outcome clean = runWithFault(command, 0, false, true);
        QVERIFY2(!clean.failed, qPrintable(clean.message));
        const Outcome untouched = runWithFault([](MainWindow&) {}, 0, false);
        for (int n : {1, 2, clean.operations / 2}) {
            const Outcome o = runWithFault(command, n, true, true);
            const QString where = QStringLiteral("full from write %1 of %2: %3")
                                      .arg(n)
                                      .arg(clean.operations)
                                      .arg(o.message);
            QVERIFY2(o.faultInjected, qPrintable(where));
            QVERIFY2(o.message.startsWith(QStringLiteral("磁盘已满，")), qPrintable(where));
            QVERIFY2(o.message.contains(unchanged), qPrintable(where));
            QCOMPARE(o.content, untouched.content);
            QCOMPARE(o.journalBytes, 0);
        }
    }

    // The export: a full disk at any point, or a failing sync of the new
    // file, is told, leaves the old file byte for byte and no temporary file.
    void exportFailuresKeepTheOldFile_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << "xls";
        QTest::newRow("xlsx") << "xlsx";
    }

    void exportFailuresKeepTheOldFile() {
        QFETCH(QString, suffix);
        test::ScratchDir dir;
        test::writeFile(dir.databaseFile(), installation().database);
        test::writeFile(Settings::iniPath(), installation().settings);
        const QString target = dir.file(QStringLiteral("导出.") + suffix);
        const QByteArray old("the old workbook, kept whole");
        ModalScript::begin();
        ModalScript::queuePrompt(installation().initialPassword);
        MainWindow form;
        form.startUp();
        // As above: the automatic copy's own syncs must not meet the faults.
        form.safetyCommands()->waitForAutomaticCopy();
        form.records().refreshList();

        const auto exportOnce = [&](qint64 sizeLimit, int syncFailures) {
            test::writeFile(target, old);
            ModalScript::boxes().clear();
            ModalScript::queueSaveFile(target);
            ModalScript::queueButton(QMessageBox::Yes);  // replace the old workbook
            QString message;
            {
                std::unique_ptr<test::FileSizeLimit> limit;
                if (sizeLimit >= 0) limit = std::make_unique<test::FileSizeLimit>(sizeLimit);
                failingSyncs = syncFailures;
                try {
                    form.exporting().exportToSpreadsheet();
                } catch (const Error& e) {
                    message = e.message();
                }
                failingSyncs = 0;
            }
            const QStringList temporaries =
                QDir(dir.path()).entryList({".~corvane-*"}, QDir::Files | QDir::Hidden);
            if (!temporaries.isEmpty())
                message += QStringLiteral(" [left: ") + temporaries.join(' ') + ']';
            return message;
        };

        QCOMPARE(exportOnce(-1, 0), QString());
        const qint64 size = QFileInfo(target).size();
        QVERIFY(test::fileBytes(target) != old);

        QList<QPair<qint64, int>> faults{{-1, 1}};
        // (The size of an .xlsx varies by a few bytes with the time stamps it
        // holds: the last limit stays clear of that.)
        for (qint64 limit : {qint64(0), qint64(100), qint64(4096), size / 2, size - 512})
            faults.append({limit, 0});
        for (const auto& [limit, syncs] : faults) {
            const QString message = exportOnce(limit, syncs);
            const QString where = QStringLiteral("size limit %1, failing syncs %2: %3")
                                      .arg(limit)
                                      .arg(syncs)
                                      .arg(message);
            QVERIFY2(!message.isEmpty(), qPrintable(where));
            QVERIFY2(!message.contains(QStringLiteral("[left:")), qPrintable(where));
            QVERIFY2(message.contains(QStringLiteral("无法保存文件")), qPrintable(where));
            QCOMPARE(test::fileBytes(target), old);
        }
        ModalScript::end();
    }

    // The temporary file is the owner's alone whatever the umask; the new
    // file gets the mode of the one it replaces, or of any new file; what a
    // killed export left is removed by the next one, unless someone holds it.
    void temporaryFilesAreOwnerOnlyAndCleanedUp() {
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath("book.xls");
        const QString stale = QDir(dir.path()).filePath(".~corvane-0badf00d.tmp");
        const QString busy = QDir(dir.path()).filePath(".~corvane-0000beef.tmp");
        const QString foreign = QDir(dir.path()).filePath(".~corvane-notours.tmp");
        for (const QString& f : {stale, busy, foreign}) test::writeFile(f, "客户名称 in clear");
        const int holder = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        const mode_t previous = ::umask(0);
        struct stat st {};
        {
            ReplacingFile file(target);
            QCOMPARE(::stat(QFile::encodeName(file.temporaryPath()).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
            file.device().write("new");
            file.commit();
        }
        ::umask(previous);
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0666);  // a new file, with the umask of the time
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(busy));
        QVERIFY(QFile::exists(foreign));
        ::close(holder);

        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        {
            ReplacingFile file(target);
            file.device().write("newer");
            file.commit();
        }
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        QCOMPARE(test::fileBytes(target), QByteArray("newer"));
        QVERIFY(!QFile::exists(busy));  // nobody holds it any more
    }
};

CORVANE_WIDGET_TEST_MAIN(TestFaultInjection)
#include "test_fault_injection.moc"
