// The contact history and 今日待跟进 on both engines, from one table of
// cases: entries written with and without a next date (some by a member of
// the team), the history newest first, an entry removed, and who is due on
// a given day, most overdue first, as the grid lists them, also when a
// customer goes into the recycle bin and comes back. The file and the team
// server must give the same.
#include <memory>
#include <thread>

#include "FileCustomerRecords.h"
#include "FollowUpStore.h"
#include "FollowUps.h"
#include "Query.h"
#include "RecycleBinStore.h"
#include "TeamCustomerRecords.h"
#include "TeamError.h"
#include "TeamFollowUps.h"
#include "TeamListingEngine.h"
#include "TeamRecycleBin.h"
#include "TeamSchema.h"
#include "TwoEngines.h"

using namespace corvane;
using corvane::test::TeamTestServer;

namespace {

const QDate kToday(2026, 12, 15);

QStringList shop(const QString& name) {
    return {name,
            QStringLiteral("王老板"),
            QStringLiteral("138 0013 8000"),
            QStringLiteral("店主"),
            QStringLiteral("朋友介绍"),
            QStringLiteral("跟进中"),
            QStringLiteral("个体"),
            QStringLiteral("零售"),
            QStringLiteral("2026-12-01 09:30:00"),
            QStringLiteral("A"),
            QString()};
}

// One engine as the window reaches it: the records, the bin, the follow-ups
// of the user and of a colleague (on the server a member, logged in on a
// connection of their own), and the listing the grid shows.
struct Engine {
    virtual ~Engine() = default;
    virtual CustomerRecords& records() = 0;
    virtual RecycleBinStore& bin() = 0;
    virtual FollowUpStore& followUps() = 0;
    virtual FollowUpStore& colleagueFollowUps() = 0;
    // The customer list the grid shows, on this engine.
    virtual std::unique_ptr<Query> list() = 0;
    // The row version a fresh record has (0 where the engine keeps none).
    virtual qint64 freshVersion() const = 0;
};

struct FileEngine : Engine, test::FileDatabase {
    FileCustomerRecords fileRecords{connection};
    FileRecycleBin fileBin{connection};
    FileFollowUps fileFollowUps{connection};

    CustomerRecords& records() override { return fileRecords; }
    RecycleBinStore& bin() override { return fileBin; }
    FollowUpStore& followUps() override { return fileFollowUps; }
    FollowUpStore& colleagueFollowUps() override { return fileFollowUps; }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"), &connection);
    }
    qint64 freshVersion() const override { return 0; }
};

struct ServerEngine : Engine, test::ServerDatabase {
    std::unique_ptr<team::TeamConnection> memberConnection = member();
    team::TeamCustomerRecords teamRecords{*administrator};
    team::TeamRecycleBin teamBin{*administrator};
    team::TeamFollowUps teamFollowUps{*administrator};
    team::TeamFollowUps memberFollowUps{*memberConnection};

    explicit ServerEngine(TeamTestServer& testServer) : test::ServerDatabase(testServer) {}
    CustomerRecords& records() override { return teamRecords; }
    RecycleBinStore& bin() override { return teamBin; }
    FollowUpStore& followUps() override { return teamFollowUps; }
    FollowUpStore& colleagueFollowUps() override { return memberFollowUps; }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"),
                                       std::make_unique<team::TeamListingEngine>(*administrator));
    }
    qint64 freshVersion() const override { return 1; }
};

// 今日待跟进 for `today` as the grid lists it: the names in order, and the
// count the notice gives where it differs.
QStringList dueNames(Engine& e, const QDate& today) {
    const std::unique_ptr<Query> list = e.list();
    list->setSQL(followups::kDueListing, followups::dueValues(today));
    list->open();
    QStringList names;
    for (int row = 0; row < list->recordCount(); ++row) {
        list->setRecNo(row);
        names << list->fieldText(QStringLiteral("客户名称"));
    }
    const qint64 notice = e.followUps().dueCount(today);
    if (notice != names.size()) names << QStringLiteral("(notice: %1)").arg(notice);
    return names;
}

}  // namespace

class TestEnginesFollowUps : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    std::unique_ptr<Engine> engine(const QString& kind) {
        if (kind == QStringLiteral("file")) return std::make_unique<FileEngine>();
        return std::make_unique<ServerEngine>(*server_);
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() { TEAM_SERVER_REQUIRED_FOR_TEAM_ROW(server_); }

    void historyAndDueList_data() { test::addEngineRows(); }
    void historyAndDueList() {
        QFETCH(QString, kind);
        const std::unique_ptr<Engine> e = engine(kind);

        struct Written {
            QString customer;
            QString way;
            QString text;
            QDate next;  // invalid: none planned
            bool byColleague;
        };
        // In the order they are written; the latest entry of a customer is
        // the one that counts.
        const QList<Written> written = {
            {QStringLiteral("盛世小卖部"), QStringLiteral("电话"), QStringLiteral("问了价格"),
             QDate(2026, 12, 1), false},
            {QStringLiteral("明珠贸易"), QStringLiteral("微信"), QStringLiteral("发了样品图"),
             QDate(2026, 12, 5), true},
            {QStringLiteral("天河茶行"), QStringLiteral("拜访"),
             QStringLiteral("老板不在，\n下周再去\t带上新茶"), QDate(2026, 11, 30), false},
            {QStringLiteral("长沙五金店"), QStringLiteral("电话"), QStringLiteral("月底再说"),
             QDate(2026, 12, 20), true},
            {QStringLiteral("重庆火锅城"), QStringLiteral("邮件"), QStringLiteral("报价单已发"),
             kToday, false},
            {QStringLiteral("盛世小卖部"), QStringLiteral("拜访"),
             QStringLiteral("看了店面\n要 200 箱"), QDate(2026, 12, 10), true},
            {QStringLiteral("明珠贸易"), QStringLiteral("其他"), QStringLiteral("已成交，不用再跟"),
             QDate(), false},
            {QStringLiteral("广州建材"), QStringLiteral("电话"), QStringLiteral("同一天也要打"),
             QDate(2026, 12, 10), false},
            {QStringLiteral("老周修车铺"), QStringLiteral("电话"), QStringLiteral("催一下尾款"),
             QDate(2026, 12, 12), true},
        };
        QHash<QString, qint64> key;
        for (const QString& name :
             {QStringLiteral("盛世小卖部"), QStringLiteral("明珠贸易"), QStringLiteral("天河茶行"),
              QStringLiteral("长沙五金店"), QStringLiteral("重庆火锅城"),
              QStringLiteral("广州建材"), QStringLiteral("老周修车铺"), QStringLiteral("青禾茶叶")})
            key.insert(name, e->records().add(shop(name)).key);
        QDateTime when(QDate(2026, 12, 14), QTime(9, 0));
        for (const Written& w : written) {
            FollowUpStore& store = w.byColleague ? e->colleagueFollowUps() : e->followUps();
            QVERIFY(store.add(key.value(w.customer), w.way, w.text, w.next, when) > 0);
            when = when.addSecs(600);
        }

        // Newest first, as written: line breaks and tabs kept, no date as "".
        const QList<followups::Entry> history =
            e->followUps().history(key.value(QStringLiteral("盛世小卖部")));
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).way, QStringLiteral("拜访"));
        QCOMPARE(history.at(0).text, QStringLiteral("看了店面\n要 200 箱"));
        QCOMPARE(history.at(0).time, QStringLiteral("2026-12-14 09:50:00"));
        QCOMPARE(history.at(0).nextDate, QStringLiteral("2026-12-10"));
        QCOMPARE(history.at(1).text, QStringLiteral("问了价格"));
        QCOMPARE(history.at(1).customerKey, key.value(QStringLiteral("盛世小卖部")));
        QCOMPARE(
            e->colleagueFollowUps().history(key.value(QStringLiteral("明珠贸易"))).at(0).nextDate,
            QString());
        QVERIFY(e->followUps().history(key.value(QStringLiteral("青禾茶叶"))).isEmpty());

        // Most overdue first; on one day, the entry written first. 明珠贸易's
        // latest entry plans nothing, its older date no longer counts.
        const QStringList dueToday = {QStringLiteral("天河茶行"), QStringLiteral("盛世小卖部"),
                                      QStringLiteral("广州建材"), QStringLiteral("老周修车铺"),
                                      QStringLiteral("重庆火锅城")};
        QCOMPARE(dueNames(*e, kToday), dueToday);
        QCOMPARE(dueNames(*e, QDate(2026, 12, 10)).size(), 3);
        QCOMPARE(dueNames(*e, QDate(2026, 11, 29)), QStringList());

        // Its undated entry removed (by a colleague), 明珠贸易's older date
        // counts again; removing an entry that is gone removes nothing.
        const qint64 closing =
            e->followUps().history(key.value(QStringLiteral("明珠贸易"))).at(0).key;
        QVERIFY(e->colleagueFollowUps().remove(closing));
        QVERIFY(!e->followUps().remove(closing));
        QCOMPARE(dueNames(*e, kToday),
                 QStringList({QStringLiteral("天河茶行"), QStringLiteral("明珠贸易"),
                              QStringLiteral("盛世小卖部"), QStringLiteral("广州建材"),
                              QStringLiteral("老周修车铺"), QStringLiteral("重庆火锅城")}));

        // Into the bin, out of the list; back with its entries, back in it.
        QVERIFY(e->records()
                    .moveToBin(QString::number(key.value(QStringLiteral("老周修车铺"))),
                               e->freshVersion())
                    .done());
        QVERIFY(!dueNames(*e, kToday).contains(QStringLiteral("老周修车铺")));
        QVERIFY(e->followUps().history(key.value(QStringLiteral("老周修车铺"))).isEmpty());
        QCOMPARE(e->bin().restore(e->bin().keysNewestFirst()).restored, 1);
        QCOMPARE(dueNames(*e, kToday).indexOf(QStringLiteral("老周修车铺")), 4);
        QCOMPARE(e->followUps().history(key.value(QStringLiteral("老周修车铺"))).at(0).text,
                 QStringLiteral("催一下尾款"));
    }

    // A team database from before the server kept the due dates: the
    // upgrade finds who is due from the entries already there.
    void anUpgradedTeamKnowsWhoIsDue() {
        TEAM_SERVER_REQUIRED(server_);
        const test::TeamTestDatabase db = server_->createDatabase();
        team::TeamConnection administrator = server_->administratorOf(db);
        QList<team::SchemaStep> before = team::TeamSchema::programSteps();
        while (before.last().statements.first() !=
               QStringLiteral("DROP VIEW corvane.MyTable_FollowUpDue"))
            before.removeLast();
        before.removeLast();
        team::TeamSchema(administrator, before).prepare();
        const auto entry = [&administrator](qint64 customer, const QString& next) {
            administrator.exec(QStringLiteral("INSERT INTO corvane.MyTable_FollowUp(客户序号, "
                                              "跟进时间, 方式, 内容, 下次跟进) VALUES ($1, "
                                              "'2026-12-01 10:00:00', '电话', '聊过', $2)"),
                               {customer, next.isNull() ? QVariant() : QVariant(next)});
        };
        team::TeamCustomerRecords records(administrator);
        const qint64 a = records.add(shop(QStringLiteral("盛世小卖部"))).key;
        const qint64 b = records.add(shop(QStringLiteral("明珠贸易"))).key;
        const qint64 c = records.add(shop(QStringLiteral("天河茶行"))).key;
        entry(a, QStringLiteral("2026-12-10"));
        entry(b, QStringLiteral("2026-12-01"));
        entry(b, QString());  // the latest plans nothing
        entry(c, QStringLiteral("2026-12-31"));
        entry(a, QStringLiteral("2026-12-03"));

        QCOMPARE(team::TeamSchema(administrator).prepare(), team::TeamSchema::Outcome::Upgraded);
        QCOMPARE(administrator.scalar(QStringLiteral(
                     "SELECT string_agg(客户序号 || ':' || 下次跟进, ' ' ORDER BY 下次跟进, 序号) "
                     "FROM corvane.MyTable_FollowUpDue")),
                 QStringLiteral("%1:2026-12-03 %2:2026-12-31").arg(a).arg(c));
        team::TeamConnection member = server_->memberOf(db);
        QCOMPARE(team::TeamFollowUps(member).dueCount(kToday), 1);
    }

    // Two colleagues write entries of one customer at the same moment: the
    // second waits for the first, both are kept, and the later one is the
    // customer's due date.
    void colleaguesWritingAtOnceTakeTurns() {
        TEAM_SERVER_REQUIRED(server_);
        const test::ServerDatabase team(*server_);
        const qint64 customer = team::TeamCustomerRecords(*team.administrator)
                                    .add(shop(QStringLiteral("盛世小卖部")))
                                    .key;
        const std::unique_ptr<team::TeamConnection> first = team.member();
        const std::unique_ptr<team::TeamConnection> second = team.member();
        const QDateTime now(kToday, QTime(9, 0));

        team::TeamTransaction held(*first);
        team::TeamFollowUps(*first).add(customer, QStringLiteral("电话"), QStringLiteral("先打的"),
                                        QDate(2026, 12, 20), now);
        QString secondFailure;
        std::thread meanwhile([&] {
            try {
                team::TeamFollowUps(*second).add(customer, QStringLiteral("微信"),
                                                 QStringLiteral("后发的"), QDate(2026, 12, 12),
                                                 now);
            } catch (const team::TeamError& error) {
                secondFailure = error.message();
            }
        });
        // Commit only once the second one waits on the first.
        const QString pid = QString::number(second->backendPid());
        QTRY_VERIFY_WITH_TIMEOUT(
            team.administrator->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM pg_locks WHERE "
                                                      "pid = $1 AND NOT granted)"),
                                       {pid}) == QStringLiteral("t"),
            60000);
        held.commit();
        meanwhile.join();
        QCOMPARE(secondFailure, QString());
        QCOMPARE(team::TeamFollowUps(*team.administrator).history(customer).size(), 2);
        QCOMPARE(team.administrator->scalar(
                     QStringLiteral(
                         "SELECT 下次跟进 FROM corvane.MyTable_FollowUpDue WHERE 客户序号 = $1"),
                     {customer}),
                 QStringLiteral("2026-12-12"));
    }

    // A member's entry for a customer a colleague just deleted is refused in
    // words the user understands, and nothing is written.
    void anEntryForADeletedCustomerIsRefused() {
        TEAM_SERVER_REQUIRED(server_);
        test::ServerDatabase team(*server_);
        team::TeamCustomerRecords records(*team.administrator);
        const qint64 gone = records.add(shop(QStringLiteral("盛世小卖部"))).key;
        QVERIFY(records.moveToBin(QString::number(gone), 1).done());
        const std::unique_ptr<team::TeamConnection> member = team.member();
        team::TeamFollowUps followUps(*member);
        try {
            followUps.add(gone, QStringLiteral("电话"), QStringLiteral("约了明天"), kToday,
                          QDateTime::currentDateTime());
            QFAIL("the entry was written");
        } catch (const team::TeamError& error) {
            QCOMPARE(error.message(), QStringLiteral("这位客户已被删除（可能是同事刚刚删除的），"
                                                     "跟进记录没有保存。"));
        }
        QCOMPARE(followUps.dueCount(kToday), 0);
    }
};

QTEST_GUILESS_MAIN(TestEnginesFollowUps)
#include "test_engines_followups.moc"
