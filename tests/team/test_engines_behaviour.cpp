// The same owner's day on both engines, from one table of cases: customers
// added, edited and deleted through the records the commands use, the
// recycle bin put back (with the follow-ups, a taken 序号 renumbered),
// purged and emptied. The file and the team server must give the same.
#include <memory>

#include "FileCustomerRecords.h"
#include "RecycleBinStore.h"
#include "TeamCustomerRecords.h"
#include "TeamError.h"
#include "TeamRecycleBin.h"
#include "TwoEngines.h"

using namespace corvane;
using corvane::test::TeamTestServer;

namespace {

// 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注.
QStringList shop(const QString& name, const QString& remark = QString()) {
    return {name,
            QStringLiteral("王老板"),
            QStringLiteral("0755-8888 1234"),
            QStringLiteral("店主"),
            QStringLiteral("朋友介绍"),
            QStringLiteral("跟进中"),
            QStringLiteral("个体"),
            QStringLiteral("零售"),
            QStringLiteral("2026-12-01 09:30:00"),
            QStringLiteral("A"),
            remark};
}

// One engine as the test drives it: the interfaces the window uses, and a
// few plain statements standing for what other people or tools do.
struct Engine {
    virtual ~Engine() = default;
    virtual CustomerRecords& records() = 0;
    virtual RecycleBinStore& bin() = 0;
    // "序号:客户名称" of every customer, by 序号.
    virtual QString customers() = 0;
    // "客户序号:内容" of every follow-up, by 序号.
    virtual QString followUps() = 0;
    virtual void addFollowUp(qint64 customer, const QString& text) = 0;
    // Someone else's record under a given 序号.
    virtual void takeKey(qint64 key, const QString& name) = 0;
};

struct FileEngine : Engine, test::FileDatabase {
    FileCustomerRecords fileRecords{connection};
    FileRecycleBin fileBin{connection};

    CustomerRecords& records() override { return fileRecords; }
    RecycleBinStore& bin() override { return fileBin; }
    QString joined(const QString& sql) { return connection.execSQLScalar(sql).value_or(QString()); }
    QString customers() override {
        return joined(
            QStringLiteral("SELECT group_concat(k, '|') FROM (SELECT 序号 || ':' || "
                           "客户名称 AS k FROM MyTable ORDER BY 序号)"));
    }
    QString followUps() override {
        return joined(
            QStringLiteral("SELECT group_concat(k, '|') FROM (SELECT 客户序号 || ':' || "
                           "内容 AS k FROM MyTable_FollowUp ORDER BY 序号)"));
    }
    void addFollowUp(qint64 customer, const QString& text) override {
        connection.execSQL(QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, "
                                          "内容) VALUES (?, '2026-12-02 10:00', '电话', ?)"),
                           {QString::number(customer), text});
    }
    void takeKey(qint64 key, const QString& name) override {
        connection.execSQL(QStringLiteral("INSERT INTO MyTable(序号, 客户名称) VALUES (?, ?)"),
                           {QString::number(key), name});
    }
};

struct ServerEngine : Engine, test::ServerDatabase {
    team::TeamCustomerRecords teamRecords{*administrator};
    team::TeamRecycleBin teamBin{*administrator};

    explicit ServerEngine(TeamTestServer& testServer) : test::ServerDatabase(testServer) {}
    CustomerRecords& records() override { return teamRecords; }
    RecycleBinStore& bin() override { return teamBin; }
    QString customers() override {
        return administrator->scalar(QStringLiteral(
            "SELECT string_agg(序号 || ':' || 客户名称, '|' ORDER BY 序号) FROM corvane.MyTable"));
    }
    QString followUps() override {
        return administrator->scalar(
            QStringLiteral("SELECT string_agg(客户序号 || ':' || 内容, '|' ORDER BY 序号) FROM "
                           "corvane.MyTable_FollowUp"));
    }
    void addFollowUp(qint64 customer, const QString& text) override {
        administrator->exec(QStringLiteral("INSERT INTO corvane.MyTable_FollowUp(客户序号, "
                                           "跟进时间, 方式, 内容) VALUES ($1, '2026-12-02 10:00', "
                                           "'电话', $2)"),
                            {customer, text});
    }
    void takeKey(qint64 key, const QString& name) override {
        administrator->exec(
            QStringLiteral("INSERT INTO corvane.MyTable(序号, 客户名称) VALUES ($1, $2)"),
            {key, name});
    }
};

}  // namespace

class TestEnginesBehaviour : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    std::unique_ptr<Engine> engine(const QString& kind) {
        if (kind == QStringLiteral("file")) return std::make_unique<FileEngine>();
        return std::make_unique<ServerEngine>(*server_);
    }

    void engines() { test::addEngineRows(); }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() { TEAM_SERVER_REQUIRED_FOR_TEAM_ROW(server_); }

    void changesAndTheRecycleBin_data() { engines(); }
    void changesAndTheRecycleBin() {
        QFETCH(QString, kind);
        const std::unique_ptr<Engine> e = engine(kind);
        CustomerRecords& records = e->records();

        const qint64 a = records.add(shop(QStringLiteral("盛世小卖部"))).key;
        const qint64 b = records.add(shop(QStringLiteral("重庆火锅城"))).key;
        const qint64 c = records.add(shop(QStringLiteral("长沙五金店"))).key;
        QCOMPARE(e->customers(), QStringLiteral("1:盛世小卖部|2:重庆火锅城|3:长沙五金店"));
        e->addFollowUp(b, QStringLiteral("约了下周"));
        e->addFollowUp(c, QStringLiteral("要报价单"));

        // An edit against the version the panel holds (0 where there is none).
        const qint64 version = kind == QStringLiteral("team") ? 1 : 0;
        QVERIFY(records.edit(b, version, shop(QStringLiteral("重庆火锅城（解放碑店）"))).done());
        QCOMPARE(records.storedStatus(b), QStringLiteral("跟进中"));

        // Into the bin with their follow-ups; newest deletion first.
        QVERIFY(records.moveToBin(QString::number(b), version + 1).done());
        QVERIFY(records.moveToBin(QString::number(c), version).done());
        QCOMPARE(e->customers(), QStringLiteral("1:盛世小卖部"));
        QCOMPARE(e->followUps(), QString());
        RecycleBinStore& bin = e->bin();
        const QList<qint64> binned = bin.keysNewestFirst();
        QCOMPARE(binned.size(), 2);
        const QList<QStringList> rows = bin.rows(binned);
        QCOMPARE(rows.at(0).at(2), QStringLiteral("长沙五金店"));  // 删除时间, 序号, 客户名称…
        QCOMPARE(rows.at(1).at(1), QString::number(b));

        // Someone took 3 meanwhile: it comes back under a new 序号.
        e->takeKey(c, QStringLiteral("新来的客户"));
        const recyclebin::RestoreResult back = bin.restore(binned);
        QCOMPARE(back.restored, 2);
        QCOMPARE(back.renumbered, 1);
        QCOMPARE(e->customers(),
                 QStringLiteral("1:盛世小卖部|2:重庆火锅城（解放碑店）|3:新来的客户|"
                                "4:长沙五金店"));
        QCOMPARE(e->followUps(), QStringLiteral("2:约了下周|4:要报价单"));
        QVERIFY(bin.keysNewestFirst().isEmpty());

        // Purged for good, and emptied.
        QVERIFY(records.moveToBin(QString::number(a), version).done());
        QVERIFY(records.moveToBin(QStringLiteral("4"), version).done());
        const QList<qint64> again = bin.keysNewestFirst();
        bin.purge({again.first()});
        QCOMPARE(bin.keysNewestFirst(), QList<qint64>{again.last()});
        bin.empty();
        QVERIFY(bin.keysNewestFirst().isEmpty());
        QCOMPARE(e->customers(), QStringLiteral("2:重庆火锅城（解放碑店）|3:新来的客户"));
    }

    // Texts as people type and paste them: trailing blanks, tabs and line
    // breaks go on both engines alike (so 查询 finds the name as typed
    // without them); leading blanks and inner line breaks stay.
    void textsAreKeptAsTheFileKeepsThem_data() { engines(); }
    void textsAreKeptAsTheFileKeepsThem() {
        QFETCH(QString, kind);
        const std::unique_ptr<Engine> e = engine(kind);
        CustomerRecords& records = e->records();
        const qint64 key = records.add(shop(QStringLiteral("老街茶铺 \t"))).key;
        QCOMPARE(e->customers(), QStringLiteral("1:老街茶铺"));
        const qint64 version = kind == QStringLiteral("team") ? 1 : 0;
        QVERIFY(records.edit(key, version, shop(QStringLiteral(" 老街茶铺\n二店\r\n"))).done());
        QCOMPARE(e->customers(), QStringLiteral("1: 老街茶铺\n二店"));
        QCOMPARE(records.storedStatus(key), QStringLiteral("跟进中"));
    }

    // A whole list deleted and put back at once, as after a mistaken clear-out:
    // more records than one statement carries, each with its own 序号 and
    // follow-ups again.
    void aWholeListComesBackFromTheBin_data() { engines(); }
    void aWholeListComesBackFromTheBin() {
        QFETCH(QString, kind);
        const std::unique_ptr<Engine> e = engine(kind);
        CustomerRecords& records = e->records();
        // Past the server's 2,000 records a statement; the file, which syncs
        // every change to the disk, shows the same with fewer.
        const int count = kind == QStringLiteral("team") ? 2100 : 60;
        for (int i = 1; i <= count; ++i) {
            const qint64 key =
                records
                    .add(shop(QStringLiteral("第%1家店").arg(i), i % 7 ? QString()
                                                                       : QStringLiteral("周三来电\n"
                                                                                        "要报价")))
                    .key;
            if (i % 3 == 0) e->addFollowUp(key, QStringLiteral("回访%1").arg(i));
        }
        const QString customers = e->customers();
        const QString followUps = e->followUps();
        const qint64 version = kind == QStringLiteral("team") ? 1 : 0;
        for (int key = 1; key <= count; ++key)
            QVERIFY(records.moveToBin(QString::number(key), version).done());
        QCOMPARE(e->customers(), QString());

        RecycleBinStore& bin = e->bin();
        const recyclebin::RestoreResult back = bin.restore(bin.keysNewestFirst());
        QCOMPARE(back.restored, count);
        QCOMPARE(back.renumbered, 0);
        QCOMPARE(e->customers(), customers);
        QCOMPARE(e->followUps(), followUps);
        QVERIFY(bin.keysNewestFirst().isEmpty());
    }

    // On the server the bin is the administrator's: its grants refuse a
    // member, whatever the window offers.
    void aMemberCannotOpenTheTeamsBin() {
        TEAM_SERVER_REQUIRED(server_);
        const test::ServerDatabase team(*server_);
        const std::unique_ptr<team::TeamConnection> member = team.member();
        team::TeamRecycleBin bin(*member);
        QVERIFY_THROWS_EXCEPTION(team::TeamError, bin.keysNewestFirst());
        QVERIFY_THROWS_EXCEPTION(team::TeamError, bin.empty());
    }
};

QTEST_GUILESS_MAIN(TestEnginesBehaviour)
#include "test_engines_behaviour.moc"
