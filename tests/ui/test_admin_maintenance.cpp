// 修改密码, 优化数据库碎片 and 查看数据库信息 from the window.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "AdminPassword.h"
#include "CustomerListModel.h"
#include "Database.h"
#include "Error.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "UiFixture.h"

using namespace corvane;

namespace {

// Both texts are compared whole with the box, punctuation included, so a change of wording in the
// program has to be repeated here.
const QString kChanged = QStringLiteral("密码修改成功,请重启登录");
const QString kRefused = QStringLiteral("管理密码验证失败,您无权修改密码.");

// Reads through the window's own connection, so the form must still exist. Tests take this value
// before and after a command to tell whether the stored password moved.
std::optional<QString> storedHash(MainWindow& form) {
    return readAdminPassword(form.customerConnection());
}

// Whether a later start in the same folder lets `entry` in.
bool nextStartAccepts(const QString& entry) {
    // The entry is queued first because startUp() asks for the password before it returns. A
    // refused start leaves the main form hidden, which is the answer. The boxes are emptied so
    // that a refusal's message does not count in the caller's later checks.
    ModalScript::queuePrompt(entry);
    MainWindow next;
    next.startUp();
    ModalScript::boxes().clear();
    return !next.mainFormHidden();
}

}  // namespace

// Each test builds its own StartedWindow and so gets a fresh database. Prompt answers are queued
// before the command runs, in the order in which it asks for them; afterwards the test looks at
// the recorded prompts and boxes and at the stored hash.
class TestAdminMaintenance : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // The rows are passwords that careless handling would alter: quotes and a comment mark would
    // break SQL put together as text, trimming would lose the trailing space, and a conversion to
    // a number would turn 00123 into 123.
    void changeAsksTwiceStoresAHashAndEnds_data() {
        QTest::addColumn<QString>("newPassword");
        QTest::newRow("ascii") << "NewPass1";
        QTest::newRow("quotes") << "it's \"new\"; --";
        QTest::newRow("chinese") << "新的密码";
        QTest::newRow("255 characters") << QString(255, QLatin1Char('x'));
        QTest::newRow("trailing space kept") << "pass ";
        QTest::newRow("leading zeros kept") << "00123";
    }

    void changeAsksTwiceStoresAHashAndEnds() {
        QFETCH(QString, newPassword);
        test::StartedWindow w;
        // A first start gives the database this password, so it serves first as the current
        // password and later as the one that must no longer work.
        const QString initial = Settings::read().initialAdminPassword;
        // Shown here so that the isVisible() check further down means something: a form never
        // shown would pass it whatever the command did.
        w.form->show();
        ModalScript::queuePrompt(initial);
        ModalScript::queuePrompt(newPassword);
        w.form->admin().changeAdminPassword();

        QCOMPARE(ModalScript::prompts().size(), 2);
        QCOMPARE(ModalScript::prompts()[0].caption, QStringLiteral("权限验证"));
        QCOMPARE(ModalScript::prompts()[0].prompt, QStringLiteral("输入管理密码"));
        QCOMPARE(ModalScript::prompts()[0].passwordChar, QLatin1Char('*'));
        QCOMPARE(ModalScript::prompts()[1].caption, QStringLiteral("更改密码"));
        QCOMPARE(ModalScript::prompts()[1].prompt, QStringLiteral("输入新管理密码"));
        QCOMPARE(ModalScript::prompts()[1].passwordChar, QLatin1Char('n'));
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, kChanged);
        QVERIFY(!w.form->isVisible());

        const std::optional<QString> stored = storedHash(*w.form);
        // The optional is tested first because contains() needs a value. The stored text must not
        // hold the password in readable form.
        QVERIFY(stored && !stored->contains(newPassword));
        // Only the form goes; the scratch folder belongs to w and stays, so the next starts find
        // the same database.
        w.form.reset();  // the program has ended
        QVERIFY(nextStartAccepts(newPassword));
        QVERIFY(!nextStartAccepts(initial));
        // The last entry is a near miss. NewPass1 becomes NEWPASS1, which tests that case matters;
        // 00123 and 新的密码 have no upper case, so they get an x appended instead, as in 00123x.
        QVERIFY(!nextStartAccepts(newPassword.toUpper() == newPassword ? newPassword + "x"
                                                                       : newPassword.toUpper()));
    }

    // The stored password in this test is abc. A wrong entry brings the refusal, while an optional
    // without a value (the prompt cancelled) and one holding an empty string (nothing typed) both
    // end the command without a box.
    void wrongOrMissingCurrentPassword_data() {
        QTest::addColumn<std::optional<QString>>("entry");
        QTest::addColumn<bool>("message");
        QTest::newRow("other case") << std::optional<QString>("ABC") << true;
        QTest::newRow("trailing space") << std::optional<QString>("abc ") << true;
        QTest::newRow("cancel") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    }

    void wrongOrMissingCurrentPassword() {
        QFETCH(std::optional<QString>, entry);
        QFETCH(bool, message);
        test::StartedWindow w;
        // Written after the start, which has already set the initial password, and before the hash
        // is noted, so the comparison at the end covers the command alone.
        writeAdminPassword(w.form->customerConnection(), hashAdminPassword(QStringLiteral("abc")));
        const std::optional<QString> before = storedHash(*w.form);
        ModalScript::queuePrompt(entry);
        w.form->admin().changeAdminPassword();
        // A single prompt shows that the command stopped at the check and never asked for a new
        // password.
        QCOMPARE(ModalScript::prompts().size(), 1);
        QCOMPARE(ModalScript::boxes().size(), message ? 1 : 0);
        if (message) QCOMPARE(ModalScript::boxes()[0].text, kRefused);
        QCOMPARE(storedHash(*w.form), before);
    }

    void cancelAtTheNewPasswordChangesNothing() {
        test::StartedWindow w;
        const std::optional<QString> before = storedHash(*w.form);
        // The current password is right, so the command reaches its second prompt, and the cancel
        // there is what ends it. Neither the success text nor the refusal may appear.
        ModalScript::queuePrompt(Settings::read().initialAdminPassword);
        ModalScript::queuePrompt(std::nullopt);
        w.form->admin().changeAdminPassword();
        QVERIFY(ModalScript::boxes().isEmpty());
        QCOMPARE(storedHash(*w.form), before);
    }

    // An empty new password is refused and the old one stays; a file that
    // already holds an empty one (made by an older version) can still have it
    // changed.
    void anEmptyNewPasswordIsRefused() {
        test::StartedWindow w;
        const QString initial = Settings::read().initialAdminPassword;
        const std::optional<QString> before = storedHash(*w.form);
        ModalScript::queuePrompt(initial);
        ModalScript::queuePrompt(QString());
        w.form->admin().changeAdminPassword();
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text,
                 QStringLiteral("新管理密码不能为空，密码没有修改。"));
        QCOMPARE(storedHash(*w.form), before);
        // The setting is checked as well as the hash: a refused change must leave both alone.
        QCOMPARE(Settings::read().initialAdminPassword, initial);

        // 取消 at the first prompt ends the command silently, as with any other
        // password; a stored empty one is checked like any other.
        writeAdminPassword(w.form->customerConnection(), hashAdminPassword(QString()));
        ModalScript::boxes().clear();
        // Taken after the empty password's hash is written, so it stands for that state and not
        // for the initial password.
        const auto emptyHash = storedHash(*w.form);
        ModalScript::queuePrompt(std::nullopt);
        w.form->admin().changeAdminPassword();
        QVERIFY(ModalScript::boxes().isEmpty());
        QCOMPARE(storedHash(*w.form), emptyHash);

        // With an empty password stored, an empty entry is the right one and leads on to the
        // second prompt. Against abc, in wrongOrMissingCurrentPassword(), the same entry ends the
        // command.
        ModalScript::queuePrompt(QString());
        ModalScript::queuePrompt(QStringLiteral("again"));
        w.form->admin().changeAdminPassword();
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, kChanged);
        QVERIFY(verifyAdminPassword(storedHash(*w.form), QStringLiteral("again")));
    }

    void failedUpdateKeepsTheOldPassword() {
        test::StartedWindow w;
        const QString initial = Settings::read().initialAdminPassword;
        w.form->show();
        // An unfinished read of the table keeps the other connection from writing it.
        Statement reading(w.form->customerConnection(),
                          QStringLiteral("SELECT * FROM MyTable_Admin"));
        // The first step is what starts the read; a statement merely prepared would not hold up
        // the writer.
        QVERIFY(reading.step());
        ModalScript::queuePrompt(initial);
        // Both prompts get good answers, so the exception comes from storing the new password and
        // not from the checks before it.
        ModalScript::queuePrompt(QStringLiteral("never stored"));
        QVERIFY_THROWS_EXCEPTION(StoreError, w.form->admin().changeAdminPassword());
        // The read ends before the hash is read back. The form is still visible and no box was
        // shown, because a change that failed must not look like one that ended the program.
        reading.reset();
        QVERIFY(ModalScript::boxes().isEmpty());
        QVERIFY(w.form->isVisible());
        QVERIFY(verifyAdminPassword(storedHash(*w.form), initial));
    }

    void compactionKeepsRecordsAndReloadsTheList() {
        test::StartedWindow w;
        MainWindow& f = *w.form;
        // One transaction around the 3000 inserts spares a separate commit for each.
        f.customerConnection().execSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < 3000; ++i)
            f.customerConnection().execSQL(
                QStringLiteral("INSERT INTO MyTable(客户名称, 备注) VALUES(?, ?)"),
                {QStringLiteral("客户%1").arg(i), QString(200, QChar(u'备'))});
        f.customerConnection().execSQL(QStringLiteral("COMMIT"));
        // Keys start at 1 and i at 0, so 客户99 has key 100 and is the last one kept. The space of
        // the 2900 deleted rows, with their 200-character remarks, stays in the file until
        // compaction gives it back.
        f.customerConnection().execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > 100"));
        f.setControlText(f.control<QLineEdit>("LabeledEdit_name"), QStringLiteral("typed"));
        // Measured after the deletion, so that a smaller file can only be the work of the
        // compaction.
        const qint64 before = QFileInfo(w.dir.databaseFile()).size();

        f.maintenance().compactDatabase();

        QVERIFY(ModalScript::boxes().isEmpty());
        QVERIFY(QFileInfo(w.dir.databaseFile()).size() < before);
        QVERIFY(f.customerList()->isOpen());
        QCOMPARE(f.panelText(0), QStringLiteral("共100"));
        // The list runs from the newest key down, so its first row is key 100, 客户99. The typed
        // name is gone and the type box shows its caption again, which shows that the panel was
        // reset with the list.
        QCOMPARE(f.customerList()->text(0, 1), QStringLiteral("客户99"));
        QCOMPARE(f.controlText(f.control<QLineEdit>("LabeledEdit_name")), QString());
        QCOMPARE(f.controlText(f.control<QComboBox>("ComboBox_type")), QStringLiteral("客户类型"));
        // Still encrypted with the same key.
        Connection other;
        configureConnection(other, w.dir.databaseFile(), QStringLiteral("not the key"));
        // The window lets go of the file first, leaving the wrong key as the reason for the
        // failure to open.
        f.customerConnection().close();
        f.customerList()->close();
        QVERIFY_THROWS_EXCEPTION(StoreError, other.open());
    }

    // The compaction runs on a worker thread behind the busy pointer and a
    // progress window that waits its half second; 取消 leaves the file byte
    // for byte and no other file. Either way the list is read again.
    void compactionRunsAsideAndCanBeStopped_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("stopped with 取消") << true;
    }
    void compactionRunsAsideAndCanBeStopped() {
        QFETCH(bool, stop);
        test::StartedWindow w;
        MainWindow& f = *w.form;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        f.customerConnection().execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 = 2"));
        // Reads the whole file anew on each call, so two calls compare its contents at two
        // moments.
        const auto bytes = [&] {
            QFile file(w.dir.databaseFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = bytes();

        // The state is noted in flags and checked after the command, because the pointer and the
        // dialog are gone by then and a failed QVERIFY inside the lambda would leave only the
        // lambda. If the command handled no events, both flags would stay false.
        bool busy = false, dialogWaiting = false;
        // Runs in the first round of events while the compaction is under way.
        QTimer::singleShot(0, &f, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busy = cursor && cursor->shape() == Qt::BusyCursor;
            // The dialog is found by name even while it is still waiting to appear, and click()
            // works on its button without it being visible.
            auto* dialog = f.findChild<QProgressDialog*>(QStringLiteral("progressDialog"));
            dialogWaiting = dialog && dialog->minimumDuration() == 500 &&
                            dialog->labelText() == QStringLiteral("正在优化数据库碎片…");
            if (stop && dialog) dialog->findChild<QPushButton*>()->click();
        });
        f.maintenance().compactDatabase();

        QVERIFY(busy);
        QVERIFY(dialogWaiting);
        QVERIFY(ModalScript::boxes().isEmpty());
        QVERIFY(QDir(w.dir.path())
                    .entryList({QStringLiteral("*compact*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        // One comparison serves both rows: a stopped run must leave the bytes equal, a finished
        // one must have changed them.
        QCOMPARE(bytes() == before, stop);
        QVERIFY(f.customerList()->isOpen());
        QCOMPARE(f.panelText(0), QStringLiteral("共2"));
        QCOMPARE(w.listedNames(), (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
    }

    void failedCompactionLeavesTheListClosed() {
        test::StartedWindow w;
        MainWindow& f = *w.form;
        w.add("保留");
        QCOMPARE(f.panelText(0), QStringLiteral("共1"));
        configureConnection(f.adminConnection(), w.dir.databaseFile(),
                            Settings::read().databasePassword);
        Statement reading(f.adminConnection(), QStringLiteral("SELECT * FROM MyTable_Admin"));
        // The open read on a second connection blocks the compaction, as in
        // failedUpdateKeepsTheOldPassword().
        QVERIFY(reading.step());
        QVERIFY_THROWS_EXCEPTION(StoreError, f.maintenance().compactDatabase());
        reading.reset();
        QVERIFY(!f.customerList()->isOpen());
        // The status bar keeps its last count although the list is closed. The model's one row
        // below is the blank one, not 保留.
        QCOMPARE(f.panelText(0), QStringLiteral("共1"));
        QCOMPARE(f.customerModel()->rowCount(), 1);  // the closed list's blank row

        // The report opens the connection again and leaves the grid empty.
        f.maintenance().showDatabaseInfo();
        QVERIFY(f.customerConnection().isOpen());
        QVERIFY(!f.customerList()->isOpen());
        // count() gives -1 when the query yields nothing, so 1 shows both that the connection
        // works and that the record survived.
        QCOMPARE(w.count(), 1);
    }

    void reportShowsTheSectionsAndTheTables() {
        test::StartedWindow w;
        MainWindow& f = *w.form;
        f.maintenance().showDatabaseInfo();
        f.maintenance().showDatabaseInfo();  // a second run replaces the first
        QCOMPARE(f.control<QTabWidget>("PageControl1")->currentIndex(), 1);
        const QStringList lines =
            f.control<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("==> 获取连接信息:"));
        QCOMPARE(lines.count(QStringLiteral("==> 获取连接信息:")), 1);
        const QString rule(32, QLatin1Char('='));
        QCOMPARE(lines[1], rule);
        QVERIFY(lines.contains(QStringLiteral("Password=*****")));
        const qsizetype tables = lines.indexOf(QStringLiteral("==> 获取数据库中的表名列表:"));
        // indexOf() gives -1 for a missing heading, so this also guards the index of the line
        // before it.
        QVERIFY(tables > 1);
        QCOMPARE(lines[tables - 1], QString());
        // Compares everything from the heading to the end, so nothing may follow the second list.
        // A table added to the database has to be added here twice.
        QCOMPARE(lines.mid(tables),
                 (QStringList{"==> 获取数据库中的表名列表:", "MyTable", "MyTable_Admin",
                              "MyTable_FollowUp", "MyTable_FollowUpDue", "MyTable_RecycleBin",
                              "MyTable_RecycleBin_FollowUp", "", "==> 获取数据库中的查询名列表:",
                              "MyTable", "MyTable_Admin", "MyTable_FollowUp", "MyTable_FollowUpDue",
                              "MyTable_RecycleBin", "MyTable_RecycleBin_FollowUp"}));
        const QString all = f.control<QPlainTextEdit>("Memo1")->toPlainText();
        QVERIFY(!all.contains(Settings::read().databasePassword));
        // An encoded Argon2 hash begins with this mark, so its absence shows that the report does
        // not print the stored hash.
        QVERIFY(!all.contains(QStringLiteral("$argon2")));
        QVERIFY(!all.contains(QStringLiteral("Not accessible.")));
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a .cpp file needs it
// in the same translation unit.
CORVANE_WIDGET_TEST_MAIN(TestAdminMaintenance)
#include "test_admin_maintenance.moc"
