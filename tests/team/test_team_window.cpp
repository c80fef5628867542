// The window in team mode, logged in to a real server as a member or as the
// administrator: which 工具 items it offers, and 删除数据库所有信息 and
// 优化数据库碎片 as each colleague gets them.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "MainWindow.h"
#include "ModalScript.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"
#include "TestSupport.h"

using namespace corvane;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

class TestTeamWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;
    std::unique_ptr<test::ScratchDir> dir_;
    std::unique_ptr<MainWindow> form_;

    QString onServer(const QString& sql) { return server_->psql(db_.name, sql).output.trimmed(); }
    QString panel0() const {
        return form_->findChild<QLabel*>(QStringLiteral("StatusBar1Panel0"))->text();
    }
    QAction* item(const char* name) const {
        return form_->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Logs in from the scratch folder with [Team] in its Corvane.ini.
    void logIn(bool administrator) {
        const QString user = administrator ? db_.administrator : db_.member;
        const QByteArray password = administrator ? db_.administratorPassword : db_.memberPassword;
        dir_->writeSettings(QStringLiteral("店里的钥匙"));
        QFile ini(dir_->file(QStringLiteral("Corvane.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("\n[Team]\nServer=%1\nUser=%2\n")
                      .arg(server_->settings(db_.name, user).server(), user)
                      .toUtf8());
        ini.close();
        ModalScript::queuePrompt(QString::fromUtf8(password));
        form_ = std::make_unique<MainWindow>();
        form_->startUp();
        QVERIFY2(form_->windowTitle().contains(QStringLiteral("团队：")),
                 qPrintable(ModalScript::boxes().isEmpty() ? form_->windowTitle()
                                                           : ModalScript::boxes().last().text));
        ModalScript::boxes().clear();
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }

    void init() {
        TEAM_SERVER_REQUIRED(server_);
        ModalScript::begin();
        db_ = server_->createDatabase();
        dir_ = std::make_unique<test::ScratchDir>();
        // The administrator's first log-in made the tables; a shop's customers.
        team::TeamConnection admin = server_->administratorOf(db_);
        team::TeamSchema(admin).prepare();
        admin.exec(QStringLiteral(
            "INSERT INTO corvane.MyTable(客户名称, 联系人, 类型) VALUES ('盛世小卖部', '王老板', "
            "'跟进中'), ('天河五金', '李姐', '已成交')"));
        admin.exec(QStringLiteral(
            "INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容) VALUES (1, "
            "'2026-12-01 10:00', '电话', '要报价')"));
    }

    void cleanup() {
        form_.reset();
        dir_.reset();
        ModalScript::end();
    }

    void onlyTheFileCommandsAreGreyed_data() {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("member") << false;
        QTest::newRow("administrator") << true;
    }

    void onlyTheFileCommandsAreGreyed() {
        QFETCH(bool, administrator);
        logIn(administrator);
        for (const char* name : {"recycleBinAction", "N5", "N14", "N6", "FollowUps", "DueToday",
                                 "backupAction", "restoreAction", "ImportAction"})
            QVERIFY2(item(name)->isEnabled(), name);
        for (const char* name : {"UploadToTeam"}) QVERIFY2(!item(name)->isEnabled(), name);
    }

    // The customers psql wrote have no search columns: a member's log-in
    // writes them, leaving the records' versions (no colleague's edit is
    // refused for it).
    void logInWritesMissingSearchColumns() {
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 检索词 IS "
                                         "NULL")),
                 QStringLiteral("2"));
        logIn(false);
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 检索词 IS "
                                         "NULL OR 客户名称排序 IS NULL OR 联系人排序 IS NULL")),
                 QStringLiteral("0"));
        QCOMPARE(onServer(QStringLiteral("SELECT max(行版本) FROM corvane.MyTable")),
                 QStringLiteral("1"));
    }

    // The member asks and the server refuses: every record stays.
    void membersDeleteAllIsRefused() {
        logIn(false);
        ModalScript::queueButton(QMessageBox::Ok);
        item("N14")->trigger();
        QVERIFY(!ModalScript::boxes().isEmpty());
        QVERIFY2(ModalScript::boxes().last().text.contains(QStringLiteral("只有管理员")),
                 qPrintable(ModalScript::boxes().last().text));
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("2"));
        QCOMPARE(panel0(), QStringLiteral("共2"));
    }

    // The administrator's goes into the bin, follow-ups and all; the list
    // shows none left.
    void administratorsDeleteAllFillsTheBin() {
        logIn(true);
        ModalScript::queueButton(QMessageBox::Ok);
        item("N14")->trigger();
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("0"));
        QCOMPARE(onServer(QStringLiteral(
                     "SELECT string_agg(b.客户名称 || ':' || coalesce(f.内容, ''), ',' ORDER BY "
                     "b.回收序号) FROM corvane.MyTable_RecycleBin b LEFT JOIN "
                     "corvane.MyTable_RecycleBin_FollowUp f USING (回收序号)")),
                 QStringLiteral("盛世小卖部:要报价,天河五金:"));
        QCOMPARE(panel0(), QStringLiteral("共0"));
    }

    // A member is told it is the administrator's to do; the administrator's
    // goes over the tables without a word.
    void compactionSaysWhoMayDoIt_data() {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("vacuumed");
        QTest::newRow("member") << false
                                << QStringLiteral(
                                       "只有管理员才能优化团队数据库的碎片，请让管理员来做。")
                                << QStringLiteral("f");
        QTest::newRow("administrator") << true << QString() << QStringLiteral("t");
    }

    void compactionSaysWhoMayDoIt() {
        QFETCH(bool, administrator);
        QFETCH(QString, said);
        QFETCH(QString, vacuumed);
        logIn(administrator);
        item("N6")->trigger();
        QCOMPARE(ModalScript::boxes().isEmpty() ? QString() : ModalScript::boxes().last().text,
                 said);
        QCOMPARE(onServer(QStringLiteral("SELECT last_vacuum IS NOT NULL FROM pg_stat_user_tables "
                                         "WHERE schemaname = 'corvane' AND relname = 'mytable'")),
                 vacuumed);
        QCOMPARE(panel0(), QStringLiteral("共2"));
    }
};

QTEST_MAIN(TestTeamWindow)
#include "test_team_window.moc"
