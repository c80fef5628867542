// 工具 → 备份数据库… and 从备份恢复… in team mode, as an administrator and a
// member use them (the commands without the window): the backup file and
// its password typed into the dialogs, the question before a restore, what
// the server holds afterwards and what the messages say.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "Backup.h"
#include "EngineCalls.h"
#include "ModalScript.h"
#include "SafetyCommands.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TeamConnection.h"
#include "TeamCustomers.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"
#include "TestSupport.h"

using namespace corvane;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

const QString kPassword = QStringLiteral("青禾茶叶2026备份");

// Finds the edit by its object name, so renaming an edit in a dialog breaks these tests. A missing
// edit is recorded as a failure before the pointer is used.
void type(QDialog& dialog, const char* editName, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(editName));
    QVERIFY(edit);
    edit->setText(text);
}

// click() runs the connected slots before it returns, so result() already holds what the dialog
// decided. The queued scripts hand this value on as the dialog's answer.
int pressOk(QDialog& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    return dialog.result();
}

// The commands as a colleague's window has them.
struct TeamWindow {
    Session session;
    QMainWindow window;
    QMenu tools;
    StatusPanels status{&window};
    // Declared last because it is built from the session, menu, status and window above it.
    // Members are destroyed in reverse order, so it also goes first, while those still exist.
    SafetyCommands safety{session, &tools, status, &window};

    TeamWindow(const team::TeamSettings& settings, const QByteArray& password) {
        // Runs after all members are built, so the commands are created first and the session
        // switches to team mode afterwards.
        session.useTeam(std::make_unique<team::TeamConnection>(settings, password),
                        QStringLiteral("团队"), settings, password);
    }
    // Goes through the menu's actions by object name, as a click in the menu would. A name that
    // matches no action triggers nothing.
    void trigger(const char* name) {
        for (QAction* action : tools.actions())
            if (action->objectName() == QLatin1String(name)) action->trigger();
    }
};

}  // namespace

class TestTeamBackupCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    // Reads the table through psql instead of the program's own connection, so it shows what was
    // really committed. Rows come out in key order as "1:盛世小卖部|2:重庆火锅城", which checks keys and
    // names in one comparison.
    QString names(const TeamTestDatabase& db) {
        return server_
            ->psql(db.name, QStringLiteral("SELECT string_agg(序号 || ':' || 客户名称, '|' ORDER "
                                           "BY 序号) FROM corvane.MyTable"))
            .output.trimmed();
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        ModalScript::begin();
    }
    void cleanup() { ModalScript::end(); }

    void anAdministratorBacksUpAndRestores() {
        test::ScratchDir dir;
        const TeamTestDatabase db = server_->createDatabase();
        TeamWindow administrator(server_->settings(db.name, db.administrator),
                                 db.administratorPassword);
        team::TeamSchema(*administrator.session.teamConnection()).prepare();
        team::TeamCustomers customers(*administrator.session.teamConnection());
        // In a new database these two get the keys 1 and 2, which the comparisons below rely on.
        for (const QString& name : {QStringLiteral("盛世小卖部"), QStringLiteral("重庆火锅城")})
            customers.add({name, QStringLiteral("王老板")});

        const QString target = dir.file(QStringLiteral("团队备份.cvbak"));
        // Queued before the trigger, because the dialog opens and closes inside trigger(), which
        // returns only when the command is done.
        ModalScript::queueDialog([&](QDialog& dialog) {
            type(dialog, "backupFileEdit", target);
            type(dialog, "backupPasswordEdit", kPassword);
            type(dialog, "backupPasswordRepeatEdit", kPassword);
            return pressOk(dialog);
        });
        administrator.trigger("backupAction");
        const QString said = ModalScript::boxes().last().text;
        QVERIFY2(said.contains(QStringLiteral("客户 2 位")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("管理密码就是这个备份密码")), qPrintable(said));
        // Opens the file with the typed password apart from the commands, and closes the returned
        // handle at once.
        engine::close(backup::openChecked(target, kPassword.toUtf8()));

        // Later that day a colleague adds one, and another goes.
        customers.add({QStringLiteral("后来加的客户")});
        // The server now holds 2 and 3 while the backup holds 1 and 2, so a restore has to bring
        // one record back and remove another.
        server_->psql(db.name, QStringLiteral("DELETE FROM corvane.MyTable WHERE 序号 = 1"));

        // The question answered with 取消: nothing happens.
        const auto restoreFrom = [&](const QString& file, const QString& password) {
            // Captures by value: the script runs later, when the parameters of restoreFrom are
            // gone and references to them would dangle.
            ModalScript::queueDialog([file, password](QDialog& dialog) {
                type(dialog, "restoreFileEdit", file);
                type(dialog, "restorePasswordEdit", password);
                return pressOk(dialog);
            });
        };
        restoreFrom(target, kPassword);
        // The file dialog is answered first, then the question; this button is for the question.
        ModalScript::queueButton(QMessageBox::Cancel);
        administrator.trigger("restoreAction");
        QVERIFY(
            ModalScript::boxes().last().text.contains(QStringLiteral("团队服务器上的全部客户")));
        QCOMPARE(names(db), QStringLiteral("2:重庆火锅城|3:后来加的客户"));

        // A wrong password: file mode's words, the server as it was.
        restoreFrom(target, QStringLiteral("不是这个密码"));
        ModalScript::queueButton(QMessageBox::Ok);
        administrator.trigger("restoreAction");
        QVERIFY2(ModalScript::boxes().last().text.contains(QStringLiteral("密码不正确")),
                 qPrintable(ModalScript::boxes().last().text));
        QCOMPARE(names(db), QStringLiteral("2:重庆火锅城|3:后来加的客户"));

        // Restored: the backup's customers with their 序号.
        restoreFrom(target, kPassword);
        ModalScript::queueButton(QMessageBox::Ok);
        administrator.trigger("restoreAction");
        QVERIFY2(ModalScript::boxes().last().text.contains(QStringLiteral("客户 2 位")),
                 qPrintable(ModalScript::boxes().last().text));
        // Key 3 is gone and key 1 is back under its old number: a restore replaces the customers
        // and does not merge them.
        QCOMPARE(names(db), QStringLiteral("1:盛世小卖部|2:重庆火锅城"));

        // A member may not restore: the server refuses, and the message
        // says so.
        TeamWindow member(server_->settings(db.name, db.member), db.memberPassword);
        restoreFrom(target, kPassword);
        ModalScript::queueButton(QMessageBox::Ok);
        member.trigger("restoreAction");
        QVERIFY2(ModalScript::boxes().last().text.contains(QStringLiteral("权限")),
                 qPrintable(ModalScript::boxes().last().text));
        QCOMPARE(names(db), QStringLiteral("1:盛世小卖部|2:重庆火锅城"));
    }
};

// The dialogs are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(TestTeamBackupCommands)
#include "test_team_backup_commands.moc"
