// 团队成员… as an administrator uses it: the password shown once is the one
// that lets the new colleague in, a reset password replaces the old one, a
// removed colleague can no longer log in while their customers stay, and a
// member who opens the dialog is refused by the server.
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "AdminCommands.h"
#include "ColleaguesDialog.h"
#include "ModalScript.h"
#include "Session.h"
#include "Settings.h"
#include "TeamColleagues.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane;
using namespace corvane::team;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

// The password in the last message box shown ("…密码：<password>\n…").
QString shownPassword() {
    const QList<ModalScript::Box>& boxes = ModalScript::boxes();
    if (boxes.isEmpty()) return QString();
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("密码：([A-Za-z0-9]+)")).match(boxes.last().text);
    return found.hasMatch() ? found.captured(1) : QString();
}

void click(QDialog& dialog, const char* button) {
    dialog.findChild<QPushButton*>(QLatin1String(button))->click();
}

void choose(QDialog& dialog, const QString& name) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ColleagueList"));
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith(name + u'（')) list->setCurrentRow(row);
}

QStringList listed(QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ColleagueList"));
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
    return texts;
}

}  // namespace

class TestColleaguesDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;

    bool logsIn(const QString& user, const QString& password) {
        try {
            TeamConnection(server_->settings(db_.name, user), password.toUtf8());
            return true;
        } catch (const TeamError&) {
            return false;
        }
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        db_ = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db_);
        TeamSchema(administrator).prepare();
        ModalScript::begin();
    }
    void cleanup() { ModalScript::end(); }

    void aColleagueAddedResetAndRemoved() {
        TeamConnection administrator = server_->administratorOf(db_);
        TeamColleagues colleagues(administrator);
        ColleaguesDialog dialog(colleagues, db_.administrator);
        QVERIFY(listed(dialog).contains(db_.member + QStringLiteral("（成员）")));

        // Added: the first password shown lets the colleague in, once.
        const QString name = QStringLiteral("销售 小李");
        ModalScript::queuePrompt(name);
        click(dialog, "AddColleague");
        const QString first = shownPassword();
        QCOMPARE(first.size(), 12);
        QVERIFY(listed(dialog).contains(name + QStringLiteral("（成员）")));
        QVERIFY(logsIn(name, first));
        {
            TeamConnection colleague(server_->settings(db_.name, name), first.toUtf8());
            colleague.exec(
                QStringLiteral("INSERT INTO corvane.MyTable(客户名称) VALUES ('小李的客户')"));
        }
        // The password is nowhere on the server in clear: only its verifier.
        const QString stored = server_
                                   ->psql(db_.name, QStringLiteral("SELECT rolpassword FROM "
                                                                   "pg_authid WHERE rolname = "
                                                                   "'%1'")
                                                        .arg(name))
                                   .output;
        QVERIFY2(stored.startsWith(QStringLiteral("SCRAM-SHA-256$")), qPrintable(stored));

        // Reset: the new password works, the old one no longer does.
        choose(dialog, name);
        click(dialog, "ResetColleaguePassword");
        const QString second = shownPassword();
        QVERIFY(second != first);
        QVERIFY(logsIn(name, second));
        QVERIFY(!logsIn(name, first));

        // Removed after the question: no log-in, the customers stay.
        choose(dialog, name);
        ModalScript::queueButton(QMessageBox::Yes);
        click(dialog, "RemoveColleague");
        QVERIFY(!listed(dialog).join(u'\n').contains(name));
        QVERIFY(!logsIn(name, second));
        QCOMPARE(server_->psql(db_.name, QStringLiteral("SELECT 客户名称 FROM corvane.MyTable"))
                     .output.trimmed(),
                 QStringLiteral("小李的客户"));

        // One's own log-in is not removed.
        choose(dialog, db_.administrator);
        click(dialog, "RemoveColleague");
        QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("不能删除自己正在登录的账号。"));
        QVERIFY(logsIn(db_.administrator, QString::fromUtf8(db_.administratorPassword)));
    }

    // 修改密码 in team mode: the colleague's own server password, checked by
    // the server; the new one lets them in, the old one no longer does.
    void aColleagueChangesTheirOwnPassword() {
        QTemporaryDir folder;
        setExecutableDirForTesting(folder.path());
        QFile ini(folder.filePath(QStringLiteral("Corvane.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Team]\nServer=%1\nUser=%2\n")
                      .arg(server_->settings(db_.name, db_.member).server(), db_.member)
                      .toUtf8());
        ini.close();
        Session session;
        const TeamSettings settings = server_->settings(db_.name, db_.member);
        session.useTeam(std::make_unique<TeamConnection>(settings, db_.memberPassword), QString(),
                        settings, db_.memberPassword);
        QWidget window;
        AdminCommands admin(session, &window);

        const QString old = QString::fromUtf8(db_.memberPassword);
        ModalScript::queuePrompt(old);
        ModalScript::queuePrompt(QStringLiteral("新的 密码2026"));
        admin.changeAdminPassword();
        QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("密码修改成功,请重启登录"));
        QVERIFY(logsIn(db_.member, QStringLiteral("新的 密码2026")));
        QVERIFY(!logsIn(db_.member, old));

        // The old one is refused by the server, and nothing changes.
        ModalScript::queuePrompt(old);
        admin.changeAdminPassword();
        QCOMPARE(ModalScript::boxes().last().text,
                 QStringLiteral("管理密码验证失败,您无权修改密码."));
        QVERIFY(logsIn(db_.member, QStringLiteral("新的 密码2026")));
    }

    // The menu item is there for everyone in team mode; the server decides.
    void aMemberIsRefusedByTheServer() {
        TeamConnection member = server_->memberOf(db_);
        TeamColleagues colleagues(member);
        ColleaguesDialog dialog(colleagues, db_.member);
        ModalScript::boxes().clear();
        ModalScript::queuePrompt(QStringLiteral("sales9"));
        click(dialog, "AddColleague");
        QVERIFY(!ModalScript::boxes().isEmpty());
        QVERIFY(shownPassword().isEmpty());
        QVERIFY(!logsIn(QStringLiteral("sales9"), QStringLiteral("whatever")));
        const int roles = server_
                              ->psql(QStringLiteral("postgres"),
                                     QStringLiteral("SELECT count(*) FROM pg_roles WHERE "
                                                    "rolname = 'sales9'"))
                              .output.trimmed()
                              .toInt();
        QCOMPARE(roles, 0);
    }
};

QTEST_MAIN(TestColleaguesDialog)
#include "test_colleagues_dialog.moc"
