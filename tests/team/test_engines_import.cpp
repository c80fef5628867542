// 从 Excel 或 CSV 导入 on both engines: an owner's list imported into the
// same customers in a file and on the team server, the preview's plan, the
// counts and every column of every customer alike after each step (first
// import, the same file again with 更新, then with 跳过, then cancelled); on
// the server a colleague's stale edit refused, the filter and the sort
// finding the imported records, the other windows told, a member allowed.
#include <sqlite3.h>

#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <memory>

#include "CustomerImport.h"
#include "CustomerList.h"
#include "CustomerTable.h"
#include "CustomerView.h"
#include "FileCustomerRecords.h"
#include "ImportPlan.h"
#include "ImportSamples.h"
#include "SearchIndex.h"
#include "SheetImport.h"
#include "TeamCustomer.h"
#include "TeamCustomerRecords.h"
#include "TeamCustomerView.h"
#include "TeamImport.h"
#include "TeamSearchColumns.h"
#include "TwoEngines.h"

using namespace corvane;
using corvane::test::TeamTestServer;

namespace {

const QDateTime kImportTime(QDate(2026, 12, 1), QTime(9, 0));

const FieldItems kItems = {
    {importfield::kStatus,
     {QStringLiteral("未成交"), QStringLiteral("跟进中"), QStringLiteral("已成交")}}};

// The owner's customers before the import: 客户名称, 联系人, 联系方式, 职位,
// 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注.
const QList<QStringList> kExisting = {
    {"杭州明远贸易有限公司", "王芳", "138 0000 0000；0571-8601 2345", "总经理", "展会", "未成交",
     "私营", "贸易", "2023-05-01 08:00:00", "A", "老客户介绍"},
    {"宁波海川电子", "李强", "0574-8765 4321", "采购经理", "朋友介绍", "未成交", "私营", "电子",
     "2023-06-02 10:30:00", "B", "每月初订货"},
    {"温州小张五金", "张伟", "", "店主", "扫街", "跟进中", "个体", "五金", "2024-01-10 14:00:00",
     "C", ""},
    // The same shop, another person: another customer.
    {"温州小张五金", "张丽", "", "店员", "扫街", "未成交", "个体", "五金", "2024-01-11 09:00:00",
     "", ""},
    // One number under two records: a row with it cannot tell which.
    {"嘉兴禾丰农业", "陈静", "13700000000", "", "网络", "跟进中", "", "农业", "2024-02-01 09:00:00",
     "", ""},
    {"嘉兴禾丰农业（二部）", "陈静", "137-0000-0000", "", "网络", "未成交", "", "农业",
     "2024-02-02 09:00:00", "", ""},
    {"上海金桥物流", "周杰", "021-5888 0000", "调度", "网络", "已成交", "私营", "物流",
     "2024-03-01 16:00:00", "A", "月结"},
};
constexpr qint64 kHaichuan = 2;  // matched by its 座机 in both lists

// A list as an owner saves it from a spreadsheet program ("CSV UTF-8"): a
// title row and a blank row above the headings, "手机/电话" and 座机, status
// words of the shop's own, 登记日期 typed by hand in several forms, blank
// rows, a name with a blank after it, the same customer twice.
QByteArray handTypedList() {
    return "\xEF\xBB\xBF"
           "华东区客户名单（2026年整理）,,,,,,,\r\n"
           ",,,,,,,\r\n"
           "公司名称,联系人,手机/电话,座机,客户状态,登记日期,备注,业务员\r\n"
           "杭州明远贸易有限公司,王芳,13800000000,0571-86012345,老客户,2024/3/5,续签两年,小刘\r\n"
           "宁波海川电子,李强,,0574-87654321,谈过一次,2024年3月6日 ,,\r\n"
           ",,,,,,,\r\n"
           "温州小张五金,张伟,,,跟进中,2024.03.07 14:30,\"要报价单, 下周回访\",\r\n"
           "绍兴顺达布业,赵敏 ,139 1234 5678,,流失,20240308,价格太高,小王\r\n"
           "嘉兴禾丰农业,陈静,13700000000,,意向,3月9日,,\r\n"
           "绍兴顺达布业,赵敏,13912345678,,流失,2024-3-10 9:05:07,重复的一行,\r\n"
           ",,,,,,,\r\n"
           "湖州南浔木业,,,,新客户,下周,,\r\n";
}

// What the preview planned and what the import did.
struct Outcome {
    QList<qint64> fates;
    ImportCounts preview;
    ImportTotals result;
};

QList<qint64> totalsOf(const ImportTotals& t) {
    return {t.added, t.updated, t.skipped, t.undecided};
}

// The import as the window runs it: plan the rows against the engine's
// records under the layout the headings suggest, with the shop's words
// mapped to the program's, then write them as planned.
Outcome importInto(ImportTarget& target, const QString& path, const QStringList& words,
                   DuplicateChoice choice, const ImportProgress& progress = {}) {
    SheetScan scan;
    ImportLayout layout;
    RowsPlan planned;
    {
        const std::unique_ptr<CustomerIndex> index = target.index();
        scan = scanSheet(path, *index, kItems, {});
        layout = scan.layout;
        for (const QString& pair : words)
            layout.values[importfield::kStatus].insert(pair.section(QLatin1Char('='), 0, 0),
                                                       pair.section(QLatin1Char('='), 1));
        planned = planRows(scan, layout, *index, kItems, {});
    }
    Outcome outcome;
    outcome.fates = QList<qint64>(planned.plan.fates.begin(), planned.plan.fates.end());
    outcome.preview = planned.plan.counts(choice);
    SheetRecords records(readAgain(scan), layout);
    outcome.result = target.write(records, planned.plan, choice, kImportTime, progress);
    return outcome;
}

// 序号 and the eleven columns of every customer, as stored ("<NULL>" for none).
QList<QStringList> fileCustomers(Connection& file) {
    QList<QStringList> rows;
    Statement all(file, QStringLiteral("SELECT 序号, %1 FROM MyTable ORDER BY 序号")
                            .arg(team::customerFieldNames().join(QStringLiteral(", "))));
    while (all.step()) {
        QStringList row;
        for (int c = 0; c < all.columnCount(); ++c)
            row << (sqlite3_column_type(all.raw(), c) == SQLITE_NULL
                        ? QStringLiteral("<NULL>")
                        : QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(all.raw(), c)),
                              sqlite3_column_bytes(all.raw(), c)));
        rows << row;
    }
    return rows;
}

QList<QStringList> serverCustomers(team::TeamConnection& server) {
    const team::TeamResult all =
        server.exec(QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable ORDER BY 序号")
                        .arg(team::customerFieldNames().join(QStringLiteral(", "))));
    QList<QStringList> rows;
    for (int r = 0; r < all.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < all.columnCount(); ++c)
            row << (all.isNull(r, c) ? QStringLiteral("<NULL>") : all.text(r, c));
        rows << row;
    }
    return rows;
}

// The keys the grid shows of all customers under a filter or a sort.
QList<qint64> shownKeys(Connection& file, const Query::KeyView& view) {
    Query list(QStringLiteral("FDQuery1"), &file);
    list.setKeyView(view);
    openCustomerList(list, customerlist::kAllRecords);
    return corvane::test::listedKeys(list);
}

}  // namespace

class TestEnginesImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    test::ScratchDir lists_;

private slots:
    void initTestCase() {
        server_ = std::make_unique<TeamTestServer>();
        QFile csv(lists_.file(QStringLiteral("客户名单.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(handTypedList());
        // The same list grown long enough to be written in several batches.
        QFile longer(lists_.file(QStringLiteral("全部客户.csv")));
        QVERIFY(longer.open(QIODevice::WriteOnly));
        QByteArray rows = handTypedList();
        for (int i = 0; i < 1500; ++i)
            rows += QStringLiteral("余杭第%1茶叶店,周%2,1390000%3,跟进中,2025/%4/%5,明前龙井,\r\n")
                        .arg(i)
                        .arg(i % 7)
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .arg(1 + i % 12)
                        .arg(1 + i % 28)
                        .toUtf8();
        longer.write(rows);
    }
    void cleanupTestCase() { server_.reset(); }
    void init() { TEAM_SERVER_REQUIRED(server_); }

    void importsAlike_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("words");  // the shop's status words, "word=item"
        QTest::addColumn<bool>("asMember");      // who imports on the server
        QTest::newRow("owner's workbook, administrator")
            << test::ImportSamples::file(QStringLiteral("owners.xlsx"))
            << QStringList{"意向客户=跟进中", "已签约=已成交"} << false;
        QTest::newRow("hand-typed csv, member")
            << lists_.file(QStringLiteral("客户名单.csv"))
            << QStringList{"老客户=已成交", "谈过一次=跟进中", "意向=跟进中"} << true;
        QTest::newRow("long csv, member")
            << lists_.file(QStringLiteral("全部客户.csv"))
            << QStringList{"老客户=已成交", "谈过一次=跟进中", "意向=跟进中"} << true;
    }
    void importsAlike() {
        QFETCH(QString, list);
        QFETCH(QStringList, words);
        QFETCH(bool, asMember);

        test::FileDatabase file;
        test::ServerDatabase team(*server_);
        FileCustomerRecords fileRecords(file.connection);
        team::TeamCustomerRecords teamRecords(*team.administrator);
        for (const QStringList& fields : kExisting) {
            const qint64 key = fileRecords.add(fields).key;
            QCOMPARE(teamRecords.add(fields).key, key);
        }
        QVERIFY(search::buildIndex(file.connection));
        FileImportTarget fileTarget(file.connection);
        auto importer = asMember ? team.member()
                                 : std::make_unique<team::TeamConnection>(
                                       server_->settings(team.db.name, team.db.administrator),
                                       team.db.administratorPassword);
        const int importerPid = importer->backendPid();
        team::TeamImportTarget teamTarget(std::move(importer));

        // The colleagues' windows listen for changes.
        team::TeamConnection& listener = *team.administrator;
        listener.listen(QStringLiteral("corvane_customers"));
        QSocketNotifier notifier(qintptr(listener.socket()), QSocketNotifier::Read);
        QSignalSpy told(&notifier, &QSocketNotifier::activated);
        const auto toldOfImport = [&] {
            for (;;) {
                for (const team::TeamNotification& n : listener.takeNotifications())
                    if (n.senderPid == importerPid) return true;
                if (!told.wait(30000)) return false;
            }
        };

        const auto importBoth = [&](DuplicateChoice choice, ImportTotals& totals) {
            const Outcome inFile = importInto(fileTarget, list, words, choice);
            const Outcome onServer = importInto(teamTarget, list, words, choice);
            QCOMPARE(onServer.fates, inFile.fates);
            QCOMPARE(onServer.preview, inFile.preview);
            QCOMPARE(totalsOf(inFile.result),
                     QList<qint64>({inFile.preview.added, inFile.preview.updated,
                                    inFile.preview.skipped, inFile.preview.undecided}));
            QCOMPARE(totalsOf(onServer.result), totalsOf(inFile.result));
            QCOMPARE(serverCustomers(*team.administrator), fileCustomers(file.connection));
            totals = inFile.result;
        };

        // First import: new customers added, the known ones left alone.
        const QList<QStringList> before = fileCustomers(file.connection);
        ImportTotals first;
        importBoth(DuplicateChoice::Skip, first);
        if (QTest::currentTestFailed()) return;
        QVERIFY(first.added > 0);
        QVERIFY(first.undecided > 0);  // the number two records share
        QCOMPARE(fileCustomers(file.connection).mid(0, kExisting.size()), before);
        QVERIFY(toldOfImport());

        // A colleague has 宁波海川电子 open in the panel meanwhile.
        const std::unique_ptr<team::TeamConnection> colleague = team.member();
        team::TeamCustomerRecords colleagueRecords(*colleague);
        const team::TeamResult open = colleague->exec(
            QStringLiteral("SELECT 行版本 FROM corvane.MyTable WHERE 序号 = $1"), {kHaichuan});
        const qint64 openVersion = open.text(0, 0).toLongLong();

        // The same file again, 更新: the rows change the customers they match,
        // field by field where the row has a text.
        ImportTotals second;
        importBoth(DuplicateChoice::Update, second);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(second.added, 0);
        QVERIFY(second.updated >= first.added);
        const QStringList haichuan = fileCustomers(file.connection).at(kHaichuan - 1);
        QCOMPARE(haichuan.at(1 + importfield::kPosition), QStringLiteral("采购经理"));
        QCOMPARE(haichuan.at(1 + importfield::kRemark), QStringLiteral("每月初订货"));
        QVERIFY(haichuan.at(1 + importfield::kStatus) != QStringLiteral("未成交"));
        for (const qint64 untouched : {4, 5, 6, 7})
            QCOMPARE(fileCustomers(file.connection).at(untouched - 1).mid(1),
                     kExisting.at(untouched - 1));
        const RecordChange stale = colleagueRecords.edit(kHaichuan, openVersion, kExisting.at(1));
        QCOMPARE(stale.outcome, RecordChange::Outcome::Changed);
        QCOMPARE(stale.current, haichuan.mid(1));

        // And with 跳过: nothing changes.
        const QList<QStringList> updated = fileCustomers(file.connection);
        ImportTotals third;
        importBoth(DuplicateChoice::Skip, third);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(third.added + third.updated, 0);
        QCOMPARE(fileCustomers(file.connection), updated);

        // Cancelled after the last row of a short list, and within the long
        // one while its first rows are on their way: nothing of it stays.
        const ImportProgress cancelling = [](qint64 rows, int percent) {
            return percent < 100 && rows < 1280;
        };
        for (ImportTarget* target : std::initializer_list<ImportTarget*>{&fileTarget, &teamTarget})
            QVERIFY_THROWS_EXCEPTION(
                ImportCancelled,
                importInto(*target, list, words, DuplicateChoice::AddAnyway, cancelling));
        QCOMPARE(fileCustomers(file.connection), updated);
        QCOMPARE(serverCustomers(*team.administrator), updated);

        // The filter box (by pinyin initials and by a word) and the column
        // sort show the imported records on the server as in the file.
        for (const CustomerViewSettings& view :
             {CustomerViewSettings{QStringLiteral("sxsd"), {}, false},
              CustomerViewSettings{QStringLiteral("宁波"), {}, false},
              // A field the update kept.
              CustomerViewSettings{QStringLiteral("采购经理"), {}, false},
              CustomerViewSettings{{}, QStringLiteral("客户名称"), false},
              CustomerViewSettings{{}, QStringLiteral("联系人"), true}}) {
            const QList<qint64> inFile =
                shownKeys(file.connection, customerView(file.connection, view));
            QCOMPARE(shownKeys(file.connection, team::teamCustomerView(*colleague, view)), inFile);
            QVERIFY(!inFile.isEmpty());
        }
        // Every record written carries its search and sort columns, so that
        // the colleagues' filter and sort need not read it.
        const team::TeamResult stored = team.administrator->exec(
            QStringLiteral("SELECT %1, %2 FROM corvane.MyTable ORDER BY 序号")
                .arg(team::customerFieldNames().join(QStringLiteral(", ")),
                     team::searchColumnNames().join(QStringLiteral(", "))));
        for (int row = 0; row < stored.rowCount(); ++row) {
            QStringList fields;
            for (int c = 0; c < team::customerFieldNames().size(); ++c)
                fields << stored.text(row, c);
            const team::TeamSearchValues wanted = team::searchValuesOf(fields);
            const int s = int(fields.size());
            QVERIFY(!stored.isNull(row, s));
            QCOMPARE(stored.bytes(row, s + 1), wanted.nameSortKey);
            QCOMPARE(stored.bytes(row, s + 2), wanted.contactSortKey);
        }
    }
};

QTEST_GUILESS_MAIN(TestEnginesImport)
#include "test_engines_import.moc"
