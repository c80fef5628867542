// The safety commands of the window: deletions into the recycle bin and back,
// backup and restore through their dialogs, the automatic copy after a log-in.
// Every dialog is answered through the modal seam.
#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "../ui/UiFixture.h"
#include "AdminPassword.h"
#include "AutoBackup.h"
#include "Backup.h"
#include "Database.h"
#include "FollowUps.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "OwnFileTargets.h"
#include "Query.h"
#include "RecycleBin.h"
#include "SafetyCommands.h"
#include "SafetyFixture.h"
#include "ScriptedTest.h"
#include "SearchIndex.h"
#include "Session.h"
#include "Settings.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

// QVERIFY leaves only this helper when the field is missing: the test is marked as failed, but the
// calling script runs on. That macro needs a function returning void, which is why the helpers
// with a return value do without it. setText replaces what the field held, so a second call with
// the same name overwrites the first.
void type(QDialog& dialog, const char* editName, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(editName));
    QVERIFY(edit);
    edit->setText(text);
}

// Presses 确定 as the user would; the dialog decides whether it closes.
int pressOk(QDialog& dialog) {
    // click() runs the connected slots before it returns, so both the result and the problem text
    // are settled by the next line.
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // A dialog that refused and stayed open still has the initial result 0, which equals
    // QDialog::Rejected. Callers therefore recognise a refusal by comparing with Accepted.
    return dialog.result();
}

// Eleven characters, seven Chinese and four digits: over the minimum of 8 and not digits alone, so
// tests about other matters are not stopped by the password rules.
const QString kStrongPassword = QStringLiteral("长久的备份密码2026");

// A short write counts as failure too, since the number of bytes written must match the size. The
// file is closed when the local QFile goes out of scope.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// known, non-empty bytes also notices a missing file.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Has to be called while the dialog still exists, that is from inside a queued script. Tests that
// need the text later copy it into a local variable.
QString problemShown(QDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("problemLabel"))->text();
}

}  // namespace

// The tests queue their answers first and trigger the command afterwards, because trigger() comes
// back when the command and its dialogs are done. The scripts may capture locals by reference for
// the same reason: they run while the test function is still waiting in trigger(). A script
// returns a dialog result, or a negative number that differs for each expectation that failed, as
// QVERIFY cannot be used in a lambda returning int.
class TestSafetyCommands : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void deletedCustomersComeBackFromTheBin() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        Connection& c = w.form->customerConnection();
        // The records get the keys 1, 2 and 3 in the order they were added, so key 2 is 乙.
        followups::add(c, 2, QStringLiteral("电话"), QStringLiteral("乙的跟进"), {});
        w.form->customerList()->setRecNo(1);  // 乙, newest first
        w.form->records().deleteSelectedCustomer();
        // The extra parentheses keep the commas of the braced list from being read as further
        // macro arguments.
        QCOMPARE(w.listedNames(), (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
        QVERIFY(followups::history(c, 2).isEmpty());
        QCOMPARE(w.form->panelText(1), QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复"));

        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* view = dialog.findChild<QTableView*>(QStringLiteral("recycleBinView"));
            if (view->model()->rowCount() != 1) return -1;
            // Column 2 of the bin's model holds the customer's name.
            if (view->model()->index(0, 2).data().toString() != QStringLiteral("乙")) return -2;
            view->selectRow(0);
            dialog.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
            // Restoring takes effect while the dialog is open: the row must be gone from the model
            // at once. The dialog can then end with Rejected without undoing anything, as the
            // checks after the trigger show.
            return view->model()->rowCount() == 0 ? int(QDialog::Rejected) : -3;
        });
        w.form->control<QAction>(QStringLiteral("recycleBinAction"))->trigger();

        QCOMPARE(ModalScript::dialogs(), QStringList{QStringLiteral("回收站")});
        // 乙 is back between its neighbours, not at the top where a newly added record would
        // appear.
        QCOMPARE(w.listedNames(),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        // The record has its old key 2 again rather than a new one, which is what lets its
        // follow-up be found under the same key below.
        QCOMPARE(w.row(QStringLiteral("2")).value(1), QStringLiteral("乙"));
        // value(0) yields a default entry when the history is empty, so a lost follow-up fails the
        // comparison instead of reading past the end.
        QCOMPARE(followups::history(c, 2).value(0).text, QStringLiteral("乙的跟进"));
    }

    // 删除数据库所有信息 runs on a worker thread inside the window's
    // transaction: meanwhile the pointer is busy, the progress dialog waits
    // for its half second and the list holds no connection. 取消 leaves every
    // record, follow-up and the search index as they were.
    void deleteAllRunsAsideAndCanBeStopped_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("stopped with 取消") << true;
    }
    void deleteAllRunsAsideAndCanBeStopped() {
        QFETCH(bool, stop);
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        Connection& c = w.form->customerConnection();
        followups::add(c, 2, QStringLiteral("电话"), QStringLiteral("乙的跟进"), {});
        w.form->customerList()->setRecNo(1);
        // Rows and panel text are taken before the deletion, as the stopped run has to end with
        // exactly these.
        const QStringList rows = test::customerRows(c);
        const QString panel = w.form->panelText(1);

        // The callback only records what it sees and the checks come after the trigger. A failed
        // QVERIFY inside it would leave just the callback, with the deletion still running.
        bool busy = false, listLetGo = false, dialogWaiting = false;
        // Runs in the first round of events while the deletion is under way.
        QTimer::singleShot(0, w.form.get(), [&] {
            // overrideCursor() is null when no override is set, hence the test before shape().
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busy = cursor && cursor->shape() == Qt::BusyCursor;
            listLetGo = w.form->customerList()->connection() == nullptr;
            // findChild also finds hidden children, so the dialog is found although its 500 ms
            // have not passed and it is not on screen yet.
            auto* dialog = w.form->findChild<QProgressDialog*>(QStringLiteral("progressDialog"));
            dialogWaiting = dialog && dialog->minimumDuration() == 500;
            // The push button of a QProgressDialog is its cancel button. click() works on it while
            // the dialog is hidden, so the stop arrives without waiting for the half second.
            if (stop && dialog) dialog->findChild<QPushButton*>()->click();
        });
        ModalScript::queueButton(QMessageBox::Ok);  // 你确定要删除所有数据吗？
        w.form->control<QAction>(QStringLiteral("N14"))->trigger();

        // The three flags start as false, so these checks also fail if the callback did not get
        // its turn during the deletion.
        QVERIFY(busy);
        QVERIFY(listLetGo);
        QVERIFY(dialogWaiting);
        // Compares addresses: the list must have the window's own connection back, whether the
        // deletion finished or was stopped.
        QCOMPARE(w.form->customerList()->connection(), &c);
        if (stop) {
            QCOMPARE(test::customerRows(c), rows);
            QCOMPARE(w.listedNames(), (QStringList{QStringLiteral("丙"), QStringLiteral("乙"),
                                                   QStringLiteral("甲")}));
            // The selection survives as well: row 1 was current before the deletion and is current
            // after the stop.
            QCOMPARE(w.form->customerList()->recNo(), 1);
            QCOMPARE(w.form->panelText(1), panel);
            QCOMPARE(followups::history(c, 2).size(), 1);
            QCOMPARE(recyclebin::count(c), 0);
            // Searching for 乙 must still give key 2, so stopping has to undo changes to the index
            // along with those to the records.
            QCOMPARE(search::matchingKeys(c, QStringLiteral("乙")), std::vector<qint64>{2});
        } else {
            QCOMPARE(w.count(), 0);
            QCOMPARE(recyclebin::count(c), 3);
            // The follow-ups leave together with their customers, just as when a single record is
            // deleted.
            QVERIFY(followups::history(c, 2).isEmpty());
            QCOMPARE(w.form->panelText(1), SafetyCommands::movedToBinText());
            QVERIFY(search::matchingKeys(c, QStringLiteral("乙")).empty());
        }
        // The index follows later changes record by record again.
        w.add(QStringLiteral("丁"));
        // Key 4 is expected in both runs. After the full deletion the list is empty, yet numbering
        // does not start at 1 again: keys 1 to 3 belong to the records in the bin, which return
        // under them when restored.
        QCOMPARE(search::matchingKeys(c, QStringLiteral("丁")), std::vector<qint64>{4});
    }

    void purgeAndEmptyAskFirst() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙"}) w.add(QString::fromUtf8(name));
        w.form->customerList()->setRecNo(0);
        w.form->records().deleteSelectedCustomer();
        // The second call needs no new selection: with 乙 gone, 甲 is the current record, and both
        // end up in the bin.
        w.form->records().deleteSelectedCustomer();
        // Message boxes take their answers in the order queued, so Cancel goes to the purge and Ok
        // to the emptying. They can be queued ahead of the dialog whose buttons raise them.
        ModalScript::queueButton(QMessageBox::Cancel);  // 永久删除? no
        ModalScript::queueButton(QMessageBox::Ok);      // 清空回收站? yes
        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* view = dialog.findChild<QTableView*>(QStringLiteral("recycleBinView"));
            view->selectRow(0);
            dialog.findChild<QPushButton*>(QStringLiteral("purgeButton"))->click();
            // Kept in a variable because the next click changes the same model. The cancelled
            // purge must leave 2 rows, the confirmed emptying 0.
            const int afterCancel = view->model()->rowCount();
            dialog.findChild<QPushButton*>(QStringLiteral("emptyButton"))->click();
            return afterCancel == 2 && view->model()->rowCount() == 0 ? int(QDialog::Rejected) : -1;
        });
        w.form->control<QAction>(QStringLiteral("recycleBinAction"))->trigger();
        QCOMPARE(ModalScript::boxes().size(), 2);
        // Index 1 is the second box, the one raised by the empty button.
        QVERIFY(ModalScript::boxes()[1].text.contains(QStringLiteral("清空回收站")));
        QCOMPARE(recyclebin::count(w.form->customerConnection()), 0);
    }

    void backUpDeleteAllAndRestore() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        followups::add(w.form->customerConnection(), 3, QStringLiteral("拜访"),
                       QStringLiteral("备份里的跟进"), QDate::currentDate());
        // Taken before the backup and compared twice: with the contents of the backup file and
        // with the database after the restore.
        const QStringList rows = test::customerRows(w.form->customerConnection());
        const QString target = w.dir.file(QStringLiteral("整理/客户.cvbak"));
        // The subfolder must exist before the dialog is confirmed, as the target path lies inside
        // it.
        QDir(w.dir.path()).mkdir(QStringLiteral("整理"));

        ModalScript::queueDialog([&](QDialog& dialog) {
            const QString initial =
                dialog.findChild<QLineEdit*>(QStringLiteral("backupFileEdit"))->text();
            // The proposed name is checked before the path is overwritten with the test's own.
            if (!QFileInfo(initial).fileName().startsWith(QStringLiteral("Corvane备份-")))
                return -1;
            type(dialog, "backupFileEdit", target);
            // Five characters in both fields: they match each other, so the length rule is what
            // refuses them. The dialog stays open and the same script goes on to the next attempt.
            type(dialog, "backupPasswordEdit", QStringLiteral("short"));
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("short"));
            if (pressOk(dialog) == QDialog::Accepted) return -2;
            if (!problemShown(dialog).contains(QStringLiteral("至少需要 8 个字符"))) return -3;
            type(dialog, "backupPasswordEdit", QStringLiteral("长久的备份密码2026"));
            // The first field is now acceptable and the repeat has one extra character, which
            // leaves the mismatch as the sole reason to refuse.
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("长久的备份密码2026!"));
            if (pressOk(dialog) == QDialog::Accepted) return -4;
            if (!problemShown(dialog).contains(QStringLiteral("不一致"))) return -5;
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("长久的备份密码2026"));
            return pressOk(dialog);
        });
        w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
        // Reading the file back with the password shows that it can be opened and holds the same
        // rows, not merely that something was written.
        QCOMPARE(test::backupRows(target, QStringLiteral("长久的备份密码2026")), rows);
        QVERIFY(ModalScript::boxes().last().text.contains(QStringLiteral("已备份到")));

        ModalScript::queueButton(QMessageBox::Ok);  // 你确定要删除所有数据吗？
        w.form->control<QAction>(QStringLiteral("N14"))->trigger();
        QCOMPARE(w.count(), 0);
        QCOMPARE(recyclebin::count(w.form->customerConnection()), 3);

        // A wrong password first: refused, nothing changed.
        for (const QString& password :
             {QStringLiteral("错误的密码123"), QStringLiteral("长久的备份密码2026")}) {
            // The password is captured by value, so the script does not depend on the loop's
            // reference.
            ModalScript::queueDialog([&, password](QDialog& dialog) {
                type(dialog, "restoreFileEdit", target);
                type(dialog, "restorePasswordEdit", password);
                return pressOk(dialog);
            });
            ModalScript::queueButton(QMessageBox::Ok);  // the question before restoring
            w.form->control<QAction>(QStringLiteral("restoreAction"))->trigger();
        }
        // Counted from the end, because the backup and the deletion have left boxes of their own.
        // After the refusal of the first round come exactly two more, both from the second round,
        // so the refusal is third from the end.
        QVERIFY(ModalScript::boxes()[ModalScript::boxes().size() - 3].text.contains(
            QStringLiteral("密码不正确")));
        QVERIFY(ModalScript::boxes()[ModalScript::boxes().size() - 2].text.contains(
            QStringLiteral("管理密码为备份中的管理密码")));
        QCOMPARE(w.listedNames(),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        QCOMPARE(test::customerRows(w.form->customerConnection()), rows);
        QCOMPARE(followups::history(w.form->customerConnection(), 3).value(0).text,
                 QStringLiteral("备份里的跟进"));
        // The restore sets the previous database aside under this name; the wildcard covers the
        // part that varies.
        const QStringList kept =
            QDir(w.dir.path()).entryList({QStringLiteral("SQLiteTest.sdb.恢复前-*")});
        // Two attempts but one kept file: the round with the wrong password must not leave a copy
        // behind.
        QCOMPARE(kept.size(), 1);
        // The database as it was before: every record in the bin.
        QCOMPARE(test::customerRows(w.dir.file(kept[0]), w.form->session().databasePassword).size(),
                 0);
    }

    void aLogInWritesTheAutomaticCopyInTheBackground() {
        test::ScratchDir dir;
        // The settings are written before the first window exists, so the database it creates uses
        // this key and the later prompt can be answered with this password.
        dir.writeSettings(test::kSafetyKey, QStringLiteral("123456"));
        {
            // The inner scope destroys the first window before the second one opens the same
            // database.
            MainWindow first;
            first.startUp();  // a first start creates the database
            ModalScript::boxes().clear();
            // Creating the database must not start a copy; the one counted below therefore comes
            // from the log-in.
            QVERIFY(!first.safetyCommands()->automaticCopyRunning());
        }
        MainWindow window;
        // Queued before startUp(), which asks for the password.
        ModalScript::queuePrompt(QStringLiteral("123456"));
        window.startUp();
        // The copy is written in the background; without this wait the folder could be listed
        // before the file is there.
        window.safetyCommands()->waitForAutomaticCopy();
        const QStringList copies = autobackup::copies(autobackup::folderFor(dir.databaseFile()));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(test::integrityOf(copies[0]), QStringLiteral("ok"));

        // The restore dialog offers it, without a password.
        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("automaticCopiesList"));
            if (list->count() != 1) return -1;
            list->setCurrentRow(0);
            // Selecting an automatic copy has to disable the password field, since none is needed
            // for it.
            if (dialog.findChild<QLineEdit*>(QStringLiteral("restorePasswordEdit"))->isEnabled())
                return -2;
            return int(QDialog::Rejected);
        });
        window.control<QAction>(QStringLiteral("restoreAction"))->trigger();
    }

    // 备份数据库 aimed at any of the program's own files, by its path or by a
    // second path to it, is refused in the dialog; every file keeps its bytes.
    void aBackupNeverGoesOverTheProgramsOwnFiles() {
        test::StartedWindow w;
        w.add(QStringLiteral("甲"));
        test::OwnFileTargets own(w.dir.path());
        for (const test::OwnFileTarget& target : own.targets()) {
            // Declared inside the loop, so a message from the previous target cannot satisfy the
            // check for the next one.
            QString shown;
            ModalScript::queueDialog([&](QDialog& dialog) {
                type(dialog, "backupFileEdit", target.path);
                type(dialog, "backupPasswordEdit", kStrongPassword);
                type(dialog, "backupPasswordRepeatEdit", kStrongPassword);
                if (pressOk(dialog) == QDialog::Accepted) return -1;
                // Copied out here because the label belongs to the dialog, while the comparison
                // happens after the trigger.
                shown = problemShown(dialog);
                return int(QDialog::Rejected);
            });
            w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
            QCOMPARE(shown, QStringLiteral("不能保存到 Corvane 自己正在使用的文件：") +
                                QFileInfo(target.path).fileName());
            QVERIFY2(own.unchanged(), qPrintable(target.label));
        }
        // The refusal appears in the dialog alone: no question about replacing the file and no
        // success message was shown for any target.
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // An existing file is replaced only after 是; 否 leaves it and the
    // dialog open.
    void aBackupReplacesAnExistingFileOnlyAfterYes() {
        test::StartedWindow w;
        w.add(QStringLiteral("甲"));
        const QString target = w.dir.file(QStringLiteral("客户"));  // typed without .cvbak
        const QByteArray earlier("an earlier file");
        // The existing file has the suffix and the typed path does not. The dialog must complete
        // 客户 to 客户.cvbak before it looks for an existing file, or it would miss this one and ask
        // nothing.
        QVERIFY(writeBytes(target + QStringLiteral(".cvbak"), earlier));
        int answeredNo = 0;
        ModalScript::queueButton(QMessageBox::No);
        ModalScript::queueButton(QMessageBox::Yes);
        ModalScript::queueDialog([&](QDialog& dialog) {
            type(dialog, "backupFileEdit", target);
            type(dialog, "backupPasswordEdit", kStrongPassword);
            type(dialog, "backupPasswordRepeatEdit", kStrongPassword);
            if (pressOk(dialog) == QDialog::Accepted) return -1;
            // The count after the first press is 1, which proves the question came with that
            // press. The second press asks again and receives Yes.
            answeredNo = ModalScript::boxes().size();
            if (readBytes(target + QStringLiteral(".cvbak")) != earlier) return -2;
            return pressOk(dialog);
        });
        w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
        QCOMPARE(answeredNo, 1);
        QCOMPARE(ModalScript::boxes().first().text,
                 QStringLiteral("客户.cvbak 已存在，要替换它吗？"));
        QCOMPARE(ModalScript::boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
        // The earlier bytes are gone: the file now opens as a backup holding the window's
        // customers.
        QCOMPARE(test::backupRows(target + QStringLiteral(".cvbak"), kStrongPassword),
                 test::customerRows(w.form->customerConnection()));
    }

    void weakBackupPasswordsAreRefused_data() {
        QTest::addColumn<QString>("password");
        // The expected problem text; an empty one means the password is accepted and the file must
        // be written.
        QTest::addColumn<QString>("problem");
        // One character below the minimum of 8.
        QTest::newRow("seven characters") << "abc!234"
                                          << "备份密码太简单：至少需要 8 个字符";
        // Long enough for the general minimum of 8, but made of digits alone and one short of the
        // 12 required then.
        QTest::newRow("eleven digits") << "13800138000"
                                       << "备份密码太简单：只有数字的密码至少需要 12 位";
        // Eleven characters with letters among them, so it passes both length rules and is refused
        // only for being common.
        QTest::newRow("a common one") << "Password123"
                                      << "备份密码太简单：这是最常用的密码之一，很容易被猜到";
        QTest::newRow("the administrator's") << "管理员的长密码-2026"
                                             << "备份密码太简单：不能与管理密码相同";
        // Exactly 12 digits, the lower edge of what is accepted for digits alone.
        QTest::newRow("twelve digits") << "382910475610"
                                       << "";
        QTest::newRow("a sentence") << "长久的备份密码2026"
                                    << "";
    }
    void weakBackupPasswordsAreRefused() {
        QFETCH(QString, password);
        QFETCH(QString, problem);
        test::StartedWindow w;
        // Gives the database the administrator password that one of the rows repeats. It is stored
        // as a hash, so the dialog cannot simply compare texts.
        writeAdminPassword(w.form->customerConnection(),
                           hashAdminPassword(QStringLiteral("管理员的长密码-2026")));
        const QString target = w.dir.file(QStringLiteral("b.cvbak"));
        QString shown;
        ModalScript::queueDialog([&](QDialog& dialog) {
            type(dialog, "backupFileEdit", target);
            type(dialog, "backupPasswordEdit", password);
            type(dialog, "backupPasswordRepeatEdit", password);
            const int result = pressOk(dialog);
            shown = problemShown(dialog);
            // An accepted dialog reports its own result; a refused one is ended with Rejected so
            // that trigger() can return.
            return result == QDialog::Accepted ? result : int(QDialog::Rejected);
        });
        w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
        QCOMPARE(shown, problem);
        // Ties the file to the message: it exists exactly when no problem was shown, so a refusal
        // leaves nothing at the target.
        QCOMPARE(QFileInfo::exists(target), problem.isEmpty());
    }

    // A read-only Corvane.ini stays as it is after a backup (the folder is
    // not remembered); a writable one remembers it.
    void aReadOnlySettingsFileIsNotRewrittenByABackup() {
        test::StartedWindow w;
        const QString target = w.dir.file(QStringLiteral("b.cvbak"));
        QFile::setPermissions(Settings::iniPath(), QFile::ReadOwner);
        // Read after the permissions were changed, which still allow reading; the comparison below
        // is about content.
        const QByteArray settings = readBytes(Settings::iniPath());
        ModalScript::queueDialog([&](QDialog& dialog) {
            type(dialog, "backupFileEdit", target);
            type(dialog, "backupPasswordEdit", kStrongPassword);
            type(dialog, "backupPasswordRepeatEdit", kStrongPassword);
            return pressOk(dialog);
        });
        w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
        // The backup itself must succeed even though the folder cannot be remembered.
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(readBytes(Settings::iniPath()), settings);
        // Permissions stay on the file until they are changed, so write access is given back
        // before the test ends.
        QFile::setPermissions(Settings::iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // After a restore the count text and the grid agree at once, and
    // Corvane.ini no longer offers an initial password the restored file
    // does not take (one it still takes stays).
    void aRestoreListsAtOnceAndForgetsAStaleInitialPassword_data() {
        QTest::addColumn<bool>("changedBeforeBackup");
        QTest::newRow("backup made with another administrator password") << true;
        QTest::newRow("backup made with the initial password") << false;
    }
    void aRestoreListsAtOnceAndForgetsAStaleInitialPassword() {
        QFETCH(bool, changedBeforeBackup);
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        const QString initial = Settings::read().initialAdminPassword;
        // An empty initial password would make the last comparison pass in both rows without
        // proving anything.
        QVERIFY(!initial.isEmpty());
        // Changes the password in the database but not in Corvane.ini. The order matters: the
        // backup below must already contain the later password while the settings still offer the
        // first one.
        if (changedBeforeBackup)
            writeAdminPassword(w.form->customerConnection(),
                               hashAdminPassword(QStringLiteral("后来的管理密码")));
        const QString target = w.dir.file(QStringLiteral("b.cvbak"));
        // Written directly, without the dialog, and before the deletion, so the file holds three
        // customers.
        backup::writeBackup(w.dir.databaseFile(), w.form->session().databasePassword, target,
                            kStrongPassword);
        ModalScript::queueButton(QMessageBox::Ok);  // 你确定要删除所有数据吗？
        w.form->control<QAction>(QStringLiteral("N14"))->trigger();
        // The count starts from zero here, so 共3 after the restore cannot be a leftover text.
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));

        ModalScript::queueDialog([&](QDialog& dialog) {
            type(dialog, "restoreFileEdit", target);
            type(dialog, "restorePasswordEdit", kStrongPassword);
            return pressOk(dialog);
        });
        ModalScript::queueButton(QMessageBox::Ok);  // the question before restoring
        w.form->control<QAction>(QStringLiteral("restoreAction"))->trigger();

        QCOMPARE(w.shownNames(),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共3"));
        // With the changed password the stored one no longer opens the restored database and must
        // be empty; otherwise it has to be the same as before.
        QCOMPARE(Settings::read().initialAdminPassword, changedBeforeBackup ? QString() : initial);
    }

    // An automatic copy made under another database key (Corvane.ini lost and
    // made anew) says so, in one sentence with one full stop.
    void anAutomaticCopyUnderAnotherKeySaysSo() {
        test::StartedWindow w;
        w.add(QStringLiteral("甲"));
        const QString folder = autobackup::folderFor(w.dir.databaseFile());
        {
            // The foreign database is a separate file with its own key, and the scope closes its
            // connection before the restore begins.
            const QString other = w.dir.file(QStringLiteral("other.sdb"));
            test::createCustomerDatabase(other, 3, QStringLiteral("the-lost-key"));
            Connection source(QStringLiteral("Other"));
            configureConnection(source, other, QStringLiteral("the-lost-key"));
            // mkpath creates missing parent folders and also succeeds when the folder already
            // exists.
            QDir().mkpath(folder);
            // Copied with the other key into the folder where the window looks for automatic
            // copies, under a name of their kind, so that the dialog lists it.
            backup::copyDatabase(
                source.handle(),
                QDir(folder).filePath(QStringLiteral("自动备份-20261201-090000.sdb")),
                QByteArrayLiteral("the-lost-key"));
        }
        const QStringList rows = test::customerRows(w.form->customerConnection());
        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("automaticCopiesList"));
            list->setCurrentRow(0);
            // No password is typed: the dialog accepts the copy, and the wrong key comes to light
            // only when the restore tries to open it.
            return pressOk(dialog);
        });
        ModalScript::queueButton(QMessageBox::Ok);  // the question before restoring
        w.form->control<QAction>(QStringLiteral("restoreAction"))->trigger();
        // The whole text is compared, not a part of it, so a doubled full stop or an appended
        // second message would fail here.
        QCOMPARE(ModalScript::boxes().last().text,
                 QStringLiteral("恢复失败，数据库没有改变：这份自动备份是用另一个数据库密钥保存的，"
                                "无法在此打开；请选择带密码的备份文件（.cvbak）。"));
        // Bears out the message's claim that the database has not changed, using the rows read
        // before the attempt.
        QCOMPARE(test::customerRows(w.form->customerConnection()), rows);
    }
};

CORVANE_WIDGET_TEST_MAIN(TestSafetyCommands)
#include "test_safety_commands.moc"
