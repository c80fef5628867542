// 工具 → 上传到团队服务器… as an owner moving up uses it: the address, the
// administrator's name and password asked for, the customers and their
// follow-ups on the server afterwards, and the message saying which lines
// switch the program over; a second upload and an unsafe address refused
// with a message, the file unchanged throughout.
#include <QDate>
#include <QMenu>
#include <QTest>

#include "AdminPassword.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "Database.h"
#include "ModalScript.h"
#include "SchemaUpdate.h"
#include "Session.h"
#include "TeamTestServer.h"
#include "TeamUploadCommand.h"
#include "TestSupport.h"

using namespace corvane;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

class TestTeamUploadCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    QString onServer(const TeamTestDatabase& db, const QString& sql) {
        return server_->psql(db.name, sql).output.trimmed();
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        ModalScript::begin();
    }
    void cleanup() { ModalScript::end(); }

    void anOwnersFileMovesUp() {
        test::ScratchDir dir;
        Session session;
        Connection& file = session.customerConnection();
        configureConnection(file, dir.databaseFile(), QStringLiteral("店里的钥匙"));
        createDatabase(file, hashAdminPassword(QStringLiteral("123456")), QDate::currentDate());
        schema::bringUpToDate(file);
        for (const QString& name : {QStringLiteral("盛世小卖部"), QStringLiteral("重庆火锅城"),
                                    QStringLiteral("A1 五金")})
            file.execSQL(customerchanges::kInsert,
                         {name, QStringLiteral("王老板"), QStringLiteral("0755-8888 1234"),
                          QString(), QString(), QStringLiteral("跟进中"), QString(), QString(),
                          QStringLiteral("2026-12-01 09:30:00"), QString(),
                          QStringLiteral("周三再打\r\n要报价单")});
        file.execSQL(
            QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容) "
                           "VALUES (2, '2026-12-02 10:00', '电话', '约了下周')"));

        const TeamTestDatabase db = server_->createDatabase();
        const QString address = server_->settings(db.name, db.administrator).server();
        QWidget window;
        QMenu tools;
        TeamUploadCommand command(session, &tools, &window);
        ModalScript::queuePrompt(address);
        ModalScript::queuePrompt(db.administrator);
        ModalScript::queuePrompt(QString::fromUtf8(db.administratorPassword));
        command.action()->trigger();

        QCOMPARE(ModalScript::prompts().size(), 3);
        QCOMPARE(onServer(db, QStringLiteral("SELECT string_agg(序号 || ':' || 客户名称 || ':' || "
                                             "备注, '|' ORDER BY 序号) FROM corvane.MyTable")),
                 QStringLiteral("1:盛世小卖部:周三再打\r\n要报价单|2:重庆火锅城:周三再打\r\n"
                                "要报价单|3:A1 五金:周三再打\r\n要报价单"));
        QCOMPARE(onServer(db, QStringLiteral("SELECT 客户序号 || ':' || 内容 FROM "
                                             "corvane.MyTable_FollowUp")),
                 QStringLiteral("2:约了下周"));
        const QString said = ModalScript::boxes().last().text;
        QVERIFY2(said.contains(QStringLiteral("客户 3 位，跟进记录 1 条")), qPrintable(said));
        QVERIFY2(said.endsWith(
                     QStringLiteral("[Team]\nServer=%1\nUser=%2").arg(address, db.administrator)),
                 qPrintable(said));
        // The password is nowhere in what was shown.
        QVERIFY(!said.contains(QString::fromUtf8(db.administratorPassword)));

        // Again: the server holds customers now; refused, nothing doubled.
        ModalScript::queuePrompt(address);
        ModalScript::queuePrompt(db.administrator);
        ModalScript::queuePrompt(QString::fromUtf8(db.administratorPassword));
        command.action()->trigger();
        QVERIFY(
            ModalScript::boxes().last().text.contains(QStringLiteral("只能上传到空的团队数据库")));
        QCOMPARE(onServer(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("3"));

        // A server on the network without a verified certificate: refused
        // before any password is asked.
        const int prompts = int(ModalScript::prompts().size());
        ModalScript::queuePrompt(
            QStringLiteral("postgresql://db.example.com/corvane?sslmode=disable"));
        ModalScript::queuePrompt(db.administrator);
        command.action()->trigger();
        QCOMPARE(int(ModalScript::prompts().size()), prompts + 2);
        QVERIFY(ModalScript::boxes().last().text.contains(QStringLiteral("sslmode")));

        // The file is as it was.
        QCOMPARE(file.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")).value_or(""),
                 QStringLiteral("3"));
    }
};

QTEST_MAIN(TestTeamUploadCommand)
#include "test_team_upload_command.moc"
