// The filter box and the column sort on the team server show exactly what
// they show in a file: the same records, put into both, give the same keys in
// the same order for every filter text and sort; an edit changes what the
// filter finds; records written without search terms (by an older program,
// by hand) are still found and sorted.
#include <QTest>
#include <memory>

#include "CustomerList.h"
#include "CustomerStatistics.h"
#include "CustomerTable.h"
#include "CustomerView.h"
#include "SearchIndex.h"
#include "TeamConnection.h"
#include "TeamCustomerView.h"
#include "TeamCustomers.h"
#include "TeamFilter.h"
#include "TeamSchema.h"
#include "TeamSearchFill.h"
#include "TeamSort.h"
#include "TeamStatistics.h"
#include "TeamTestServer.h"

using namespace corvane;
using namespace corvane::team;
using corvane::test::CustomerTable;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

// 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间,
// 级别, 备注: as owners fill them in.
const QList<QStringList> kRecords = {
    {"重庆火锅城", "陈重", "023-6388 1234", "老板", "朋友介绍", "跟进中", "个体", "餐饮",
     "2026-03-01 10:00", "A", "约了下周见面"},
    {"长沙银行五一支行", "张行长", "0731-8452 0000", "行长", "展会", "未成交", "国企", "金融",
     "2026/3/2", "B", ""},
    {"中国银行重庆分行", "李长江", "139 1234 5678", "客户经理", "电话营销", "已成交", "国企",
     "金融", "3月3日", "A", "对公业务，年底续签"},
    {"杭州西湖茶庄", "王芳", "0571-8888 6666", "店长", "老客户", "跟进中", "个体", "茶叶",
     "2026-3-4", "C", "明前龙井"},
    {"杭州西湖茶庄", "王建国", "0571-8888 7777", "老板", "老客户", "跟进中", "个体", "茶叶",
     "2026-3-4", "C", "同名的另一家"},
    {"Apple Store 上海", "Tom Lee", "+86 21 6100 0000", "Manager", "网络", "未成交", "外企", "零售",
     "", "b", "English only"},
    {"ＡＢＣ贸易（深圳）有限公司", "ｊｏｈｎ", "０７５５－２６６６ ８８８８", "采购", "展会",
     "未成交", "私企", "贸易", "2026.3.5", "Ａ", "全角字母"},
    {"  ", "", "\t", "", "", "未成交", "", "", "", "", "   "},
    {"广州天河明珠贸易有限公司", "张行长", "020-3888 1111", "总经理", "朋友介绍", "已成交", "私企",
     "贸易", "2026-03-06", "A", "年底续签，电话 13800138000"},
    // A 备注 whose pairs repeat more often than the server keeps positions.
    {"盛世小卖部", "刘", "13800138000", "店主", "扫街", "跟进中", "个体", "零售", "", "",
     QString(300, QChar(u'哈')) + "回访电话13800138000"},
    {"京北物流（北京）", "王芳", "010-6000 1234", "调度", "网络", "跟进中", "私企", "物流", "", "",
     ""},
    {"长安汽车4S店", "银", "023-6666 0000", "销售", "网络", "未成交", "私企", "汽车", "", "",
     "这是一段很长的备注，客户说要等到明年开春以后再决定是否更换全部的门店收银系统和会员软件"},
};

// A word of 36 characters: its pairs go beyond what one phrase asks for.
const QString kLongWord = "客户说要等到明年开春以后再决定是否更换全部的门店收银系统和会员软件";

// Keys of the shown rows.
std::vector<qint64> shownKeys(const Query& query) {
    std::vector<qint64> keys;
    for (const qint64 key : corvane::test::listedKeys(query)) keys.push_back(key);
    return keys;
}

}  // namespace

class TestTeamCustomerView : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;
    std::unique_ptr<TeamConnection> member_;
    std::unique_ptr<CustomerTable> file_;

    // One record into both, with the same key.
    void addToBoth(const QStringList& fields) {
        const qint64 fileKey = file_->insertValues(fields);
        const TeamCustomer added = TeamCustomers(*member_).add(fields);
        QCOMPARE(added.key, fileKey);
    }
    // One record with only a name and a status, the others NULL, written
    // without the program (no search terms, no sort keys).
    void addByHandToBoth(const QString& name, const QString& status) {
        file_->connection.execSQL(
            QStringLiteral("INSERT INTO MyTable(客户名称, 类型) VALUES(?, ?)"), {name, status});
        const TeamResult added = member_->exec(
            QStringLiteral(
                "INSERT INTO corvane.MyTable(客户名称, 类型) VALUES ($1, $2) RETURNING 序号"),
            {name, status});
        QCOMPARE(added.text(0, 0),
                 file_->connection.execSQLScalar(QStringLiteral("SELECT max(序号) FROM MyTable"))
                     .value_or(QString()));
    }

    // The keys the file's view and the team's view show of one listing.
    void compareViews(const QString& listingSql, const CustomerViewSettings& viewSettings) {
        Query fileList(QStringLiteral("FDQuery1"), &file_->connection);
        fileList.setKeyView(customerView(file_->connection, viewSettings));
        openCustomerList(fileList, listingSql);
        // The team's view over the same keys, listed in the same order.
        Query teamList(QStringLiteral("FDQuery1"), &file_->connection);
        teamList.setKeyView(teamCustomerView(*member_, viewSettings));
        openCustomerList(teamList, listingSql);
        QCOMPARE(shownKeys(teamList), shownKeys(fileList));
    }

private slots:
    // The same records in a file and on the server, read by every comparison.
    void initTestCase() {
        server_ = std::make_unique<TeamTestServer>();
        TEAM_SERVER_REQUIRED(server_);
        db_ = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db_);
        TeamSchema(administrator).prepare();
        member_ = std::make_unique<TeamConnection>(server_->settings(db_.name, db_.member),
                                                   db_.memberPassword);
        file_ = std::make_unique<CustomerTable>(true);
        for (const QStringList& fields : kRecords) addToBoth(fields);
        // Outside the 跟进中 listing, whose names all have their sort keys.
        addByHandToBoth(QStringLiteral("重庆长江航运"), QStringLiteral("未成交"));
        addByHandToBoth(QStringLiteral("杭州西湖茶庄"), QStringLiteral("已成交"));
        QVERIFY(search::buildIndex(file_->connection));
    }
    void cleanupTestCase() {
        file_.reset();
        member_.reset();
        server_.reset();
    }

    // 客户统计 counts the same on the server as in the file.
    void theOverviewCountsAlike() {
        const QDateTime now(QDate(2026, 3, 6), QTime(12, 0));
        const CustomerStatistics inFile = readCustomerStatistics(file_->connection, now);
        const CustomerStatistics onServer = readTeamStatistics(*member_, now);
        QCOMPARE(onServer.total, inFile.total);
        QCOMPARE(onServer.byStatus, inFile.byStatus);
        QCOMPARE(onServer.byChannel, inFile.byChannel);
        QCOMPARE(onServer.byLevel, inFile.byLevel);
        QCOMPARE(onServer.byIndustry, inFile.byIndustry);
        QCOMPARE(onServer.editedLast7Days, inFile.editedLast7Days);
        QCOMPARE(onServer.editedLast30Days, inFile.editedLast30Days);
        QVERIFY(inFile.editedLast7Days > 0);
    }
    void init() { TEAM_SERVER_REQUIRED(server_); }

    void filterFindsWhatTheFileFinds_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("Chinese pair") << "重庆";
        QTest::newRow("pair inside a name") << "银行";
        QTest::newRow("single character") << "长";
        QTest::newRow("last character of a text") << "店";
        QTest::newRow("four characters") << "西湖茶庄";
        QTest::newRow("pairs present, not together") << "北京北";
        QTest::newRow("initials") << "hz";
        QTest::newRow("initials, polyphonic 重庆") << "cq";
        QTest::newRow("initials, other reading of 重") << "zq";
        QTest::newRow("initials, polyphonic 长沙") << "cs";
        QTest::newRow("initials, polyphonic 银行") << "yh";
        QTest::newRow("one letter") << "z";
        QTest::newRow("syllables") << "hangzhou";
        QTest::newRow("syllables, upper case") << "HangZhou";
        QTest::newRow("syllables beyond the indexed length") << "zhongguoyinhangchongqing";
        QTest::newRow("initials beyond the indexed length") << "zgyhcqfh";
        QTest::newRow("syllables from the middle of a name") << "xihu";
        QTest::newRow("phone fragment") << "8888";
        QTest::newRow("phone with a blank") << "1234 5678";
        QTest::newRow("full-width letters by plain ones") << "abc";
        QTest::newRow("plain letters by full-width ones") << "ＡＰＰＬＥ";
        QTest::newRow("Latin, mixed case") << "apple";
        QTest::newRow("two words") << "杭州 茶";
        QTest::newRow("two words, pinyin and digits") << "hz 6666";
        QTest::newRow("a word repeated") << "续签 续签";
        QTest::newRow("in a long repeated note") << "哈哈回访";
        QTest::newRow("word longer than a phrase") << kLongWord;
        QTest::newRow("nothing matches") << "不存在的词";
        QTest::newRow("letters matching nothing") << "qxqx";
        QTest::newRow("one word of two matches nothing") << "杭州 不存在";
        QTest::newRow("quote and star") << "\"重庆* OR";
        QTest::newRow("blank") << "   ";
    }
    void filterFindsWhatTheFileFinds() {
        QFETCH(QString, filter);
        compareViews(customerlist::kAllRecords, {filter, QString(), false});
        compareViews(customerlist::kStatusFollowingUp, {filter, QString(), false});
    }

    void sortOrdersAsTheFileOrders_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("filter");
        for (const QString column : {"客户名称", "联系人", "类型", "编辑时间", "序号"}) {
            for (const bool descending : {false, true}) {
                const QByteArray name =
                    (column + (descending ? " descending" : " ascending")).toUtf8();
                QTest::newRow(name.constData()) << column << descending << QString();
            }
        }
        QTest::newRow("客户名称 descending, filtered") << "客户名称" << true << "hz";
        QTest::newRow("联系人, filtered") << "联系人" << false << "续签";
    }
    void sortOrdersAsTheFileOrders() {
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QFETCH(QString, filter);
        compareViews(customerlist::kAllRecords, {filter, column, descending});
        compareViews(customerlist::kStatusFollowingUp, {filter, column, descending});
    }

    void sortOfAColumnThatIsNoColumnFails() {
        const TeamError error = corvane::test::failureOf([&] {
            teamSortedKeys(*member_, {1, 2}, QStringLiteral("1; DROP TABLE x"), false);
        });
        QCOMPARE(error.kind(), TeamError::Kind::Statement);
    }

    void anEditChangesWhatTheFilterFinds() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db);
        TeamSchema(administrator).prepare();
        TeamConnection member(server_->settings(db.name, db.member), db.memberPassword);
        TeamCustomers customers(member);
        const qint64 other =
            customers.add({QStringLiteral("盛世小卖部"), QStringLiteral("王")}).key;
        const qint64 tea =
            customers.add({QStringLiteral("杭州西湖茶庄"), QStringLiteral("王芳")}).key;
        const qint64 bank = customers.add({QStringLiteral("广州银行"), QStringLiteral("张")}).key;
        const TeamCustomer shop =
            customers.add({QStringLiteral("盛世小卖部"), QStringLiteral("刘")});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("shengshi")),
                 (std::vector<qint64>{other, shop.key}));

        QStringList renamed = shop.fields;
        renamed[0] = QStringLiteral("福满多超市");
        renamed[1] = QStringLiteral("刘晓");
        QCOMPARE(customers.edit(shop.key, shop.rowVersion, renamed).outcome,
                 TeamChange::Outcome::Done);
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("shengshi")), std::vector<qint64>{other});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("盛世")), std::vector<qint64>{other});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("fmd")), std::vector<qint64>{shop.key});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("fumanduo")),
                 std::vector<qint64>{shop.key});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("liuxiao")),
                 std::vector<qint64>{shop.key});
        // The new name sorts where it belongs: 福 (f) before 广 (g) and 杭 (h),
        // no longer after them as 盛 (s).
        QCOMPARE(teamSortedKeys(member, {tea, bank, shop.key}, QStringLiteral("客户名称"), false),
                 (std::vector<qint64>{shop.key, bank, tea}));
    }

    // A record changed by other means (a statement of its own, another tool)
    // is found by what it holds now, not by what its stored terms said.
    void aChangeByHandIsFoundByItsNewTexts() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db);
        TeamSchema(administrator).prepare();
        TeamConnection member(server_->settings(db.name, db.member), db.memberPassword);
        TeamCustomers customers(member);
        const qint64 shop = customers.add({QStringLiteral("盛世小卖部"), QStringLiteral("刘")}).key;
        const qint64 tea =
            customers.add({QStringLiteral("杭州西湖茶庄"), QStringLiteral("王芳")}).key;
        member.exec(
            QStringLiteral("UPDATE corvane.MyTable SET 客户名称 = $1, 备注 = $2 WHERE 序号 = $3"),
            {QStringLiteral("阿福超市"), QStringLiteral("改名了"), shop});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("盛世")), std::vector<qint64>{});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("afu")), std::vector<qint64>{shop});
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("改名")), std::vector<qint64>{shop});
        // 阿 (a) before 杭 (h), no longer after it as 盛 (s).
        QCOMPARE(teamSortedKeys(member, {shop, tea}, QStringLiteral("客户名称"), false),
                 (std::vector<qint64>{shop, tea}));
        // Written by the program again, it is indexed again.
        const std::optional<TeamCustomer> loaded = customers.read(shop);
        QVERIFY(loaded);
        QStringList fields = loaded->fields;
        fields[10] = QStringLiteral("又改了");
        QCOMPARE(customers.edit(shop, loaded->rowVersion, fields).outcome,
                 TeamChange::Outcome::Done);
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("又改")), std::vector<qint64>{shop});
        QCOMPARE(server_
                     ->psql(db.name, QStringLiteral("SELECT count(*) FROM corvane.MyTable "
                                                    "WHERE 检索词 IS NULL"))
                     .output.trimmed(),
                 QStringLiteral("0"));
    }

    // Records of an older program get no terms or keys when the database is
    // upgraded: they are still found and sorted, among records with them, and
    // keep being so once their columns are filled in, which no colleague
    // editing them notices.
    void recordsFromBeforeTheUpgradeAreFoundAndSorted() {
        const TeamTestDatabase old = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(old);
        TeamSchema(administrator, {TeamSchema::programSteps().first()}).prepare();
        administrator.exec(
            QStringLiteral("INSERT INTO corvane.MyTable(客户名称, 联系人, 备注) "
                           "VALUES ('阿里重工', '陈重', ''), ('成都商行', '张三', $1)"),
            {QString(300, QChar(u'哈')) + QStringLiteral("回访")});
        QCOMPARE(TeamSchema(administrator).prepare(), TeamSchema::Outcome::Upgraded);

        TeamConnection member(server_->settings(old.name, old.member), old.memberPassword);
        TeamCustomers customers(member);
        const qint64 added = customers.add({QStringLiteral("北京重工"), QStringLiteral("安")}).key;
        const auto foundAndSorted = [&] {
            QCOMPARE(teamMatchingKeys(member, QStringLiteral("zhong")),
                     (std::vector<qint64>{1, added}));
            QCOMPARE(teamMatchingKeys(member, QStringLiteral("cd")), std::vector<qint64>{2});
            QCOMPARE(teamMatchingKeys(member, QStringLiteral("哈回访")), std::vector<qint64>{2});
            // 阿(a) 北(b) 成(c); 安(a) 陈(c) 张(z).
            QCOMPARE(teamSortedKeys(member, {1, 2, added}, QStringLiteral("客户名称"), false),
                     (std::vector<qint64>{1, added, 2}));
            QCOMPARE(teamSortedKeys(member, {1, 2, added}, QStringLiteral("联系人"), true),
                     (std::vector<qint64>{2, 1, added}));
        };
        foundAndSorted();

        const std::optional<TeamCustomer> loaded = customers.read(1);
        QVERIFY(loaded);
        TeamSearchFillStep step;
        for (int steps = 0; !step.finished; ++steps) {
            QVERIFY(steps < 10);
            step = fillSearchColumns(member, step.lastKey, 1);
        }
        foundAndSorted();
        QCOMPARE(server_
                     ->psql(old.name, QStringLiteral("SELECT string_agg(序号::text, ',') FROM "
                                                     "corvane.MyTable WHERE 检索词 IS NULL OR "
                                                     "客户名称排序 IS NULL"))
                     .output.trimmed(),
                 QStringLiteral("2"));
        QStringList fields = loaded->fields;
        fields[10] = QStringLiteral("填好之后再改");
        QCOMPARE(customers.edit(1, loaded->rowVersion, fields).outcome, TeamChange::Outcome::Done);
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("再改")), std::vector<qint64>{1});
    }
};

QTEST_GUILESS_MAIN(TestTeamCustomerView)
#include "test_team_customer_view.moc"
