// The safety commands of the window: deletions into the recycle bin and back,
// backup and restore through their dialogs, the automatic copy after a log-in.
// Every dialog is answered through the modal seam.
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
#include "AutoBackup.h"
#include "Backup.h"
#include "FollowUps.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "RecycleBin.h"
#include "SafetyCommands.h"
#include "SafetyFixture.h"
#include "ScriptedTest.h"
#include "SearchIndex.h"
#include "SessionValues.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

void type(QDialog& dialog, const char* editName, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(editName));
    QVERIFY(edit);
    edit->setText(text);
}

// Presses 确定 as the user would; the dialog decides whether it closes.
int pressOk(QDialog& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    return dialog.result();
}

QString problemShown(QDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("problemLabel"))->text();
}

}  // namespace

class TestSafetyCommands : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void deletedCustomersComeBackFromTheBin() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        Connection& c = w.form->customerConnection();
        followups::add(c, 2, QStringLiteral("电话"), QStringLiteral("乙的跟进"), {});
        w.form->customerList()->setRecNo(1);  // 乙, newest first
        w.form->deleteSelectedCustomer();
        QCOMPARE(w.listedNames(), (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
        QVERIFY(followups::history(c, 2).isEmpty());
        QCOMPARE(w.form->panelText(1), QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复"));

        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* view = dialog.findChild<QTableView*>(QStringLiteral("recycleBinView"));
            if (view->model()->rowCount() != 1) return -1;
            if (view->model()->index(0, 2).data().toString() != QStringLiteral("乙")) return -2;
            view->selectRow(0);
            dialog.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
            return view->model()->rowCount() == 0 ? int(QDialog::Rejected) : -3;
        });
        w.form->control<QAction>(QStringLiteral("recycleBinAction"))->trigger();

        QCOMPARE(ModalScript::dialogs(), QStringList{QStringLiteral("回收站")});
        QCOMPARE(w.listedNames(),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        QCOMPARE(w.row(QStringLiteral("2")).value(1), QStringLiteral("乙"));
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
        const QStringList rows = test::customerRows(c);
        const QString panel = w.form->panelText(1);

        bool busy = false, listLetGo = false, dialogWaiting = false;
        // Runs in the first round of events while the deletion is under way.
        QTimer::singleShot(0, w.form.get(), [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busy = cursor && cursor->shape() == Qt::BusyCursor;
            listLetGo = w.form->customerList()->connection() == nullptr;
            auto* dialog = w.form->findChild<QProgressDialog*>(QStringLiteral("progressDialog"));
            dialogWaiting = dialog && dialog->minimumDuration() == 500;
            if (stop && dialog) dialog->findChild<QPushButton*>()->click();
        });
        ModalScript::queueButton(QMessageBox::Ok);  // 你确定要删除所有数据吗？
        w.form->control<QAction>(QStringLiteral("N14"))->trigger();

        QVERIFY(busy);
        QVERIFY(listLetGo);
        QVERIFY(dialogWaiting);
        QCOMPARE(w.form->customerList()->connection(), &c);
        if (stop) {
            QCOMPARE(test::customerRows(c), rows);
            QCOMPARE(w.listedNames(), (QStringList{QStringLiteral("丙"), QStringLiteral("乙"),
                                                   QStringLiteral("甲")}));
            QCOMPARE(w.form->customerList()->recNo(), 1);
            QCOMPARE(w.form->panelText(1), panel);
            QCOMPARE(followups::history(c, 2).size(), 1);
            QCOMPARE(recyclebin::count(c), 0);
            QCOMPARE(search::matchingKeys(c, QStringLiteral("乙")), std::vector<qint64>{2});
        } else {
            QCOMPARE(w.count(), 0);
            QCOMPARE(recyclebin::count(c), 3);
            QVERIFY(followups::history(c, 2).isEmpty());
            QCOMPARE(w.form->panelText(1), SafetyCommands::movedToBinText());
            QVERIFY(search::matchingKeys(c, QStringLiteral("乙")).empty());
        }
        // The index follows later changes record by record again.
        w.add(QStringLiteral("丁"));
        QCOMPARE(search::matchingKeys(c, QStringLiteral("丁")), std::vector<qint64>{4});
    }

    void purgeAndEmptyAskFirst() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙"}) w.add(QString::fromUtf8(name));
        w.form->customerList()->setRecNo(0);
        w.form->deleteSelectedCustomer();
        w.form->deleteSelectedCustomer();
        ModalScript::queueButton(QMessageBox::Cancel);  // 永久删除? no
        ModalScript::queueButton(QMessageBox::Ok);      // 清空回收站? yes
        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* view = dialog.findChild<QTableView*>(QStringLiteral("recycleBinView"));
            view->selectRow(0);
            dialog.findChild<QPushButton*>(QStringLiteral("purgeButton"))->click();
            const int afterCancel = view->model()->rowCount();
            dialog.findChild<QPushButton*>(QStringLiteral("emptyButton"))->click();
            return afterCancel == 2 && view->model()->rowCount() == 0 ? int(QDialog::Rejected) : -1;
        });
        w.form->control<QAction>(QStringLiteral("recycleBinAction"))->trigger();
        QCOMPARE(ModalScript::boxes().size(), 2);
        QVERIFY(ModalScript::boxes()[1].text.contains(QStringLiteral("清空回收站")));
        QCOMPARE(recyclebin::count(w.form->customerConnection()), 0);
    }

    void backUpDeleteAllAndRestore() {
        test::StartedWindow w;
        for (const char* name : {"甲", "乙", "丙"}) w.add(QString::fromUtf8(name));
        followups::add(w.form->customerConnection(), 3, QStringLiteral("拜访"),
                       QStringLiteral("备份里的跟进"), QDate::currentDate());
        const QStringList rows = test::customerRows(w.form->customerConnection());
        const QString target = w.dir.file(QStringLiteral("整理/客户.cvbak"));
        QDir(w.dir.path()).mkdir(QStringLiteral("整理"));

        ModalScript::queueDialog([&](QDialog& dialog) {
            const QString initial =
                dialog.findChild<QLineEdit*>(QStringLiteral("backupFileEdit"))->text();
            if (!QFileInfo(initial).fileName().startsWith(QStringLiteral("Corvane备份-")))
                return -1;
            type(dialog, "backupFileEdit", target);
            type(dialog, "backupPasswordEdit", QStringLiteral("short"));
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("short"));
            if (pressOk(dialog) == QDialog::Accepted) return -2;
            if (!problemShown(dialog).contains(QStringLiteral("至少需要 8 个字符"))) return -3;
            type(dialog, "backupPasswordEdit", QStringLiteral("长久的备份密码2026"));
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("长久的备份密码2026!"));
            if (pressOk(dialog) == QDialog::Accepted) return -4;
            if (!problemShown(dialog).contains(QStringLiteral("不一致"))) return -5;
            type(dialog, "backupPasswordRepeatEdit", QStringLiteral("长久的备份密码2026"));
            return pressOk(dialog);
        });
        w.form->control<QAction>(QStringLiteral("backupAction"))->trigger();
        QCOMPARE(test::customerRows(target, QStringLiteral("长久的备份密码2026")), rows);
        QVERIFY(ModalScript::boxes().last().text.contains(QStringLiteral("已备份到")));

        ModalScript::queueButton(QMessageBox::Ok);  // 你确定要删除所有数据吗？
        w.form->control<QAction>(QStringLiteral("N14"))->trigger();
        QCOMPARE(w.count(), 0);
        QCOMPARE(recyclebin::count(w.form->customerConnection()), 3);

        // A wrong password first: refused, nothing changed.
        for (const QString& password :
             {QStringLiteral("错误的密码123"), QStringLiteral("长久的备份密码2026")}) {
            ModalScript::queueDialog([&, password](QDialog& dialog) {
                type(dialog, "restoreFileEdit", target);
                type(dialog, "restorePasswordEdit", password);
                return pressOk(dialog);
            });
            ModalScript::queueButton(QMessageBox::Ok);  // the question before restoring
            w.form->control<QAction>(QStringLiteral("restoreAction"))->trigger();
        }
        QVERIFY(ModalScript::boxes()[ModalScript::boxes().size() - 3].text.contains(
            QStringLiteral("密码不正确")));
        QVERIFY(ModalScript::boxes()[ModalScript::boxes().size() - 2].text.contains(
            QStringLiteral("管理密码为备份中的管理密码")));
        QCOMPARE(w.listedNames(),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        QCOMPARE(test::customerRows(w.form->customerConnection()), rows);
        QCOMPARE(followups::history(w.form->customerConnection(), 3).value(0).text,
                 QStringLiteral("备份里的跟进"));
        const QStringList kept =
            QDir(w.dir.path()).entryList({QStringLiteral("SQLiteTest.sdb.恢复前-*")});
        QCOMPARE(kept.size(), 1);
        // The database as it was before: every record in the bin.
        QCOMPARE(test::customerRows(w.dir.file(kept[0]), sessionValues().DatabasePassword).size(),
                 0);
    }

    void aLogInWritesTheAutomaticCopyInTheBackground() {
        test::ScratchDir dir;
        dir.writeSettings(test::kSafetyKey, QStringLiteral("123456"));
        {
            MainWindow first;
            first.startUp();  // a first start creates the database
            ModalScript::boxes().clear();
            QVERIFY(!first.safetyCommands()->automaticCopyRunning());
        }
        MainWindow window;
        ModalScript::queuePrompt(QStringLiteral("123456"));
        window.startUp();
        window.safetyCommands()->waitForAutomaticCopy();
        const QStringList copies = autobackup::copies(autobackup::folderFor(dir.databaseFile()));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(test::integrityOf(copies[0]), QStringLiteral("ok"));

        // The restore dialog offers it, without a password.
        ModalScript::queueDialog([&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("automaticCopiesList"));
            if (list->count() != 1) return -1;
            list->setCurrentRow(0);
            if (dialog.findChild<QLineEdit*>(QStringLiteral("restorePasswordEdit"))->isEnabled())
                return -2;
            return int(QDialog::Rejected);
        });
        window.control<QAction>(QStringLiteral("restoreAction"))->trigger();
    }
};

CORVANE_WIDGET_TEST_MAIN(TestSafetyCommands)
#include "test_safety_commands.moc"
