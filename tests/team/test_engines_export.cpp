// 导出Excel on both engines, from one table of cases: the same owner's list,
// kept in the file and on the team's server, exported from the same listing,
// must read back the same in another program (tests/export/read_workbook.py)
// — the server's row version never among the columns.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CustomerList.h"
#include "Error.h"
#include "ExportTestSupport.h"
#include "FileCustomerRecords.h"
#include "ListExport.h"
#include "Query.h"
#include "SpreadsheetApp.h"
#include "TeamCustomerRecords.h"
#include "TeamListingEngine.h"
#include "TwoEngines.h"

using namespace corvane;
using corvane::test::Grid;
using corvane::test::TeamTestServer;

namespace {

// 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注:
// phones with leading zeros and two numbers in one cell, a status word of the
// owner's own, a date typed long ago, a remark over two lines, empty cells.
const QList<QStringList> kOwnersList = {
    {"杭州明珠贸易有限公司", "张三", "057186012345", "经理", "展会", "跟进中", "私营", "贸易",
     "2026-12-14 18:01:06", "A类", "6222021234567890123"},
    {"Acme Ltd", "Tom", "0013800000000", "", "网络", "意向客户", "", "", "2026/1/5 8:05", "VIP",
     "1.50"},
    {"上海远航", "李四", "13800000000；0571-86012345", "", "", "跟进中", "", "", "去年春天", "",
     "周三下午来电\n要报价单"},
    {"", "", "00123", "", "", "", "", "", "", "", ""},
    {"北京老街茶铺", "陈姐", "020-3333 2222", "店主", "朋友介绍", "已成交", "个体", "零售",
     "2026-12-01 09:30:00", "", "1e3"},
};

// One engine with the list filled as the owner typed it.
struct Side {
    virtual ~Side() = default;
    virtual CustomerRecords& records() = 0;
    virtual std::unique_ptr<Query> list() = 0;
};

struct FileSide : Side, test::FileDatabase {
    FileCustomerRecords fileRecords{connection};
    CustomerRecords& records() override { return fileRecords; }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"), &connection);
    }
};

// Exported by a member, as most colleagues are.
struct TeamSide : Side, test::ServerDatabase {
    std::unique_ptr<team::TeamConnection> own = member();
    team::TeamCustomerRecords teamRecords{*own};
    explicit TeamSide(TeamTestServer& testServer) : test::ServerDatabase(testServer) {}
    CustomerRecords& records() override { return teamRecords; }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"),
                                       std::make_unique<team::TeamListingEngine>(*own));
    }
};

const QStringList kHeader = {"序号", "客户名称", "联系人",   "联系方式", "职位", "客户渠道",
                             "类型", "企业类别", "行业类别", "编辑时间", "级别", "备注"};

}  // namespace

class TestEnginesExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() { TEAM_SERVER_REQUIRED_FOR_TEAM_ROW(server_); }

    void theListReadsBackAsShown_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QList<int>>("rows");  // of kOwnersList, in the list's order
        for (const char* kind : {"file", "team"}) {
            QTest::addRow("%s 全部客户 xlsx", kind)
                << QString::fromLatin1(kind) << customerlist::kAllRecords << QStringList()
                << QStringLiteral("xlsx") << QList<int>{4, 3, 2, 1, 0};
            QTest::addRow("%s 跟进中 xls", kind)
                << QString::fromLatin1(kind) << customerlist::kStatusFollowingUp << QStringList()
                << QStringLiteral("xls") << QList<int>{0, 2};
            QTest::addRow("%s 查询 xlsx", kind)
                << QString::fromLatin1(kind) << customerlist::kSearch
                << customerlist::searchValues(QStringLiteral("李四")) << QStringLiteral("xlsx")
                << QList<int>{2};
            QTest::addRow("%s nothing found xls", kind)
                << QString::fromLatin1(kind) << customerlist::kSearch
                << customerlist::searchValues(QStringLiteral("没有这个人")) << QStringLiteral("xls")
                << QList<int>{};
        }
    }

    void theListReadsBackAsShown() {
        try {
            exportAndReadBack();
        } catch (const Error& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void exportAndReadBack() {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QFETCH(QString, suffix);
        QFETCH(QList<int>, rows);
        std::unique_ptr<Side> side;
        if (kind == QStringLiteral("file"))
            side = std::make_unique<FileSide>();
        else
            side = std::make_unique<TeamSide>(*server_);

        QList<qint64> keys;
        for (const QStringList& record : kOwnersList) keys << side->records().add(record).key;
        Grid expected{kHeader};
        for (int row : rows) {
            QStringList record = kOwnersList[row];
            // A date typed by hand is kept in the program's form; words stay.
            if (record[8] == QStringLiteral("2026/1/5 8:05"))
                record[8] = QStringLiteral("2026-01-05 08:05:00");
            expected << (QStringList{QString::number(keys[row])} + record);
        }

        const std::unique_ptr<Query> list = side->list();
        QCOMPARE(openCustomerList(*list, sql, values), int(rows.size()));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("客户名单.") + suffix);
        // As the command drives it: a new hidden workbook, the list from its
        // first record.
        const std::unique_ptr<SpreadsheetApp> app = createSpreadsheetApp();
        app->newWorkbook();
        app->setVisible(false);
        list->first();
        QVERIFY(writeListToWorkbook(*list, *app, path));

        const test::ReadBack book = test::readWorkbook(path);
        const QString mismatch = test::readBackMismatch(book, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_GUILESS_MAIN(TestEnginesExport)
#include "test_engines_export.moc"
