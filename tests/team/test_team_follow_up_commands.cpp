// 跟进记录… and 今日待跟进 as a member of the team uses them (the commands and
// the dialog without the window): the notice after the log-in, the due
// customers in the grid, an entry written in the dialog and an old one
// deleted, all on the server.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "CustomerGrid.h"
#include "FollowUpCommands.h"
#include "FollowUpDialog.h"
#include "FollowUps.h"
#include "ModalScript.h"
#include "Query.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TeamCustomerRecords.h"
#include "TeamFollowUps.h"
#include "TeamListingEngine.h"
#include "TestSupport.h"
#include "TwoEngines.h"

using namespace corvane;
using corvane::test::TeamTestServer;

namespace {

// Every customer gets the same fields except the name, so whatever tells them apart in the
// listings comes from their follow-up entries alone.
QStringList shop(const QString& name) {
    return {name,
            QStringLiteral("李姐"),
            QStringLiteral("020-3888 6688"),
            QStringLiteral("老板娘"),
            QStringLiteral("展会"),
            QStringLiteral("跟进中"),
            QStringLiteral("个体"),
            QStringLiteral("餐饮"),
            QStringLiteral("2026-12-01 09:30:00"),
            QStringLiteral("B"),
            QString()};
}

// Keeps the rows in the list's own order, so comparing the result checks the sorting as well as
// which customers are listed.
QStringList listedNames(Query& list) {
    QStringList names;
    for (int row = 0; row < list.recordCount(); ++row) names << list.text(row, 1);  // 客户名称
    return names;
}

}  // namespace

class TestTeamFollowUpCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        ModalScript::begin();
    }
    // Qt Test runs this even when a failed comparison has left the test function early, so each
    // begin() gets its end().
    void cleanup() { ModalScript::end(); }

    void aMemberFollowsUpOnTheServer() {
        // Declared first and so destroyed last: the records, the session and the widgets below are
        // gone before the database they use.
        const test::ServerDatabase team(*server_);
        // One reading of the clock serves all the planned dates below, which keeps their distances
        // from each other fixed.
        const QDate today = QDate::currentDate();
        const QDateTime earlier(today.addDays(-3), QTime(10, 0));
        team::TeamCustomerRecords records(*team.administrator);
        team::TeamFollowUps written(*team.administrator);
        const qint64 overdue = records.add(shop(QStringLiteral("东山口糖水铺"))).key;
        const qint64 dueToday = records.add(shop(QStringLiteral("北京路烧腊店"))).key;
        const qint64 later = records.add(shop(QStringLiteral("上下九布行"))).key;
        // The planned dates lie two days back, today and twenty days ahead. The first two
        // customers count as due; the third is there to be left out.
        written.add(overdue, QStringLiteral("电话"), QStringLiteral("说要考虑"), today.addDays(-2),
                    earlier);
        written.add(dueToday, QStringLiteral("微信"), QStringLiteral("约今天回复"), today, earlier);
        written.add(later, QStringLiteral("拜访"), QStringLiteral("下月初再去"), today.addDays(20),
                    earlier);

        Session session;
        const team::TeamSettings settings = server_->settings(team.db.name, team.db.member);
        session.useTeam(std::make_unique<team::TeamConnection>(settings, team.db.memberPassword),
                        QString(), settings, team.db.memberPassword);
        // The engine is built on the session's own connection, so useTeam() has to come first.
        session.customerList()->setEngine(
            std::make_unique<team::TeamListingEngine>(*session.teamConnection()));
        QWidget window;
        StatusPanels status(&window);
        CustomerGrid grid(session, status, &window);
        FollowUpCommands commands(session, grid, status, &window);

        commands.showDueNotice();
        // The expected text comes from the program's own function, so this checks the count of 2
        // rather than the wording.
        QCOMPARE(status.text(1), followups::dueNotice(2));
        commands.listDueToday();
        QCOMPARE(listedNames(*session.customerList()),
                 QStringList({QStringLiteral("东山口糖水铺"), QStringLiteral("北京路烧腊店")}));

        // The first row's customer: its history, a new entry planning the
        // next call a month away, the old entry deleted after the question.
        QStringList shownHistory;
        // Queued before openFollowUps(), because the dialog is answered while that call is still
        // running. The cast is unchecked: the next dialog to open has to be a FollowUpDialog.
        ModalScript::queueDialog([&](QDialog& d) {
            auto& dialog = static_cast<FollowUpDialog&>(d);
            dialog.show();
            shownHistory << dialog.windowTitle() << dialog.historyTable->item(0, 2)->text();
            test::commitText(dialog.textEdit, QStringLiteral("尝了新品\n月底订货"));
            dialog.monthButton->click();
            dialog.saveButton->click();
            // The saved entry now stands in row 0, its line break shown as a space, which moves
            // the old entry down to row 1.
            shownHistory << dialog.historyTable->item(0, 2)->text()
                         << dialog.historyTable->item(0, 3)->text();
            dialog.historyTable->selectRow(1);
            // The answer must be waiting before the click, since the question comes up inside it.
            ModalScript::queueButton(QMessageBox::Ok);
            dialog.deleteButton->click();
            // One old entry plus one new, less the one deleted, leaves 1.
            shownHistory << QString::number(dialog.historyTable->rowCount());
            return int(QDialog::Accepted);
        });
        commands.openFollowUps();
        QCOMPARE(shownHistory,
                 QStringList({QStringLiteral("跟进记录 - 东山口糖水铺"), QStringLiteral("说要考虑"),
                              QStringLiteral("尝了新品 月底订货"),
                              today.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")),
                              QStringLiteral("1")}));

        // What the member wrote is on the server, line break and all.
        const QList<followups::Entry> stored = written.history(overdue);
        // Read through the administrator's connection, not the member's, so the entry must really
        // have reached the database. The size check also guards the at(0) below.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).text, QStringLiteral("尝了新品\n月底订货"));
        commands.listDueToday();
        // With the overdue entry deleted and the new one planned a month ahead, the first customer
        // is no longer due; the one planned for today stays.
        QCOMPARE(listedNames(*session.customerList()),
                 QStringList({QStringLiteral("北京路烧腊店")}));
    }
};

// The grid and the dialog are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestTeamFollowUpCommands)
#include "test_team_follow_up_commands.moc"
