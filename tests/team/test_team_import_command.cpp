// 导入 → 从 Excel 或 CSV 导入… in a team window: offered to a member, the
// preview counting against the server's customers, the rows written to the
// server (the known customer updated, not doubled), the summary, and the
// window's own list showing the result as a file's would.
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "ScriptedTest.h"
#include "TeamConnection.h"
#include "TeamCustomers.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"
#include "TestSupport.h"

using namespace corvane;
using corvane::test::TeamTestServer;

namespace {

// A shop's list: a title row, 手机/电话 and 座机, a blank row, status words of
// its own, a date typed by hand; 宁波海川电子 is on the server already.
const QByteArray kList =
    "客户名单 2026,,,,\r\n"
    "公司名称,联系人,手机/电话,座机,状态,登记日期\r\n"
    "宁波海川电子,李强,,0574-87654321,已签约,2024年3月6日\r\n"
    ",,,,,\r\n"
    "绍兴顺达布业,赵敏,139 1234 5678,,意向客户,2024/3/8\r\n";

}  // namespace

class TestTeamImportCommand : public corvane::test::ScriptedTest {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }

    void aMemberImportsFromTheWindow() {
        TEAM_SERVER_REQUIRED(server_);
        const test::TeamTestDatabase db = server_->createDatabase();
        {
            team::TeamConnection administrator = server_->administratorOf(db);
            team::TeamSchema(administrator).prepare();
            team::TeamCustomers(administrator)
                .add({"宁波海川电子", "李强", "0574-8765 4321", "采购经理", "朋友介绍", "未成交"});
        }
        test::ScratchDir dir;
        {
            QFile ini(dir.file(QStringLiteral("Corvane.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Team]\nServer=%1\nUser=%2\n")
                          .arg(server_->settings(db.name, db.member).server(), db.member)
                          .toUtf8());
            QFile list(dir.file(QStringLiteral("客户名单.csv")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(kList);
        }
        ModalScript::queuePrompt(QString::fromUtf8(db.memberPassword));
        MainWindow form;
        form.startUp();
        ModalScript::boxes().clear();

        ModalScript::queueOpenFile(dir.file(QStringLiteral("客户名单.csv")));
        QString counts;
        ModalScript::queueDialog([&counts](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))->click();
            counts = dialog.findChild<QLabel*>(QStringLiteral("ImportCounts"))->text();
            dialog.findChild<QPushButton*>(QStringLiteral("ImportButton"))->click();
            return dialog.result();
        });
        form.control<QAction>("ImportAction")->trigger();

        QCOMPARE(
            counts,
            QStringLiteral(
                "将添加 1 条，更新 1 条，跳过 1 条（其中空行 1 条），无法确定对应的客户 0 条。"));
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("已导入 1 条，更新 1 条，跳过 1 条"));
        // The window's list: all customers, newest first.
        QStringList listed;
        for (int r = 0; r < form.customerList()->recordCount(); ++r)
            listed << form.customerList()->text(r, 1);
        QCOMPARE(listed, QStringList({"绍兴顺达布业", "宁波海川电子"}));
        // What the server holds: the known customer updated where the file
        // had a text, the shop's words as the preview mapped them, the dates
        // as typed.
        QCOMPARE(
            server_
                ->psql(db.name,
                       QStringLiteral("SELECT string_agg(concat_ws('|', 序号, 客户名称, 联系方式, "
                                      "职位, 类型, 编辑时间), E'\\n' ORDER BY 序号) FROM "
                                      "corvane.MyTable"))
                .output.trimmed(),
            QStringLiteral("1|宁波海川电子|0574-87654321|采购经理|已成交|2024-03-06 00:00:00\n"
                           "2|绍兴顺达布业|139 1234 5678||跟进中|2024-03-08 00:00:00"));
    }
};

CORVANE_WIDGET_TEST_MAIN(TestTeamImportCommand)
#include "test_team_import_command.moc"
