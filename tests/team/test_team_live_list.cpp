// A colleague's change on the server reaches the customer grid of another
// window: just the records it changed are moved in the list (the statement
// is not run again, no keys are read again), the current record and the
// scroll position stay; a statement of many records has the list read again.
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWidget>
#include <memory>

#include "CustomerGrid.h"
#include "CustomerList.h"
#include "ListingEngine.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TeamConnection.h"
#include "TeamListingEngine.h"
#include "TeamLiveList.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

// What the list asked of the server.
struct Reads {
    int runs = 0;       // the listing statement run (a full reading)
    int keySlices = 0;  // keys read after the first ones
};

class CountedKeys : public ListedKeys {
public:
    CountedKeys(std::unique_ptr<ListedKeys> keys, Reads& reads)
        : keys_(std::move(keys)), reads_(reads) {}
    KeyOrder order() const override { return keys_->order(); }
    qint64 count() override { return keys_->count(); }
    std::vector<qint64> keys(std::optional<qint64> after, qint64 limit) override {
        if (after) ++reads_.keySlices;
        return keys_->keys(after, limit);
    }
    bool contains(qint64 key) override { return keys_->contains(key); }

private:
    std::unique_ptr<ListedKeys> keys_;
    Reads& reads_;
};

// The server's listing engine, counting what it is asked.
class CountedEngine : public ListingEngine {
public:
    CountedEngine(team::TeamConnection& connection, Reads& reads)
        : engine_(connection), reads_(reads) {}
    ListingRun run(const QString& sql, const QStringList& values) override {
        ++reads_.runs;
        ListingRun run = engine_.run(sql, values);
        if (run.keys) run.keys = std::make_unique<CountedKeys>(std::move(run.keys), reads_);
        return run;
    }
    std::vector<QStringList> rowsOf(const std::vector<qint64>& keys) override {
        return engine_.rowsOf(keys);
    }
    std::optional<qint64> existingKey(const QString& keyText) override {
        return engine_.existingKey(keyText);
    }
    DataMark mark() override { return engine_.mark(); }
    bool onlyOwnChange(const DataMark& before, const DataMark& now) const override {
        return engine_.onlyOwnChange(before, now);
    }
    std::optional<qint64> lastInsertedKey() override { return engine_.lastInsertedKey(); }

private:
    team::TeamListingEngine engine_;
    Reads& reads_;
};

constexpr int kCustomers = 10000;

}  // namespace

class TestTeamLiveList : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;
    std::unique_ptr<team::TeamConnection> colleague_;
    std::unique_ptr<team::TeamConnection> windowConnection_;
    Reads reads_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<QWidget> window_;
    StatusPanels* status_ = nullptr;
    CustomerGrid* grid_ = nullptr;

    QString panel0() const {
        return status_->bar()->findChild<QLabel*>(QStringLiteral("StatusBar1Panel0"))->text();
    }
    QString nameAt(int row) const {
        const QAbstractItemModel* model = grid_->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("客户名称"))
                return model->index(row, c).data().toString();
        return QString();
    }
    int scrolledTo() const { return grid_->view()->verticalScrollBar()->value(); }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }

    // A member's window listing all of the team's 10,000 customers (newest
    // first), on customer 5000 in the middle, scrolled there.
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        db_ = server_->createDatabase();
        colleague_ = std::make_unique<team::TeamConnection>(
            server_->settings(db_.name, db_.administrator), db_.administratorPassword);
        team::TeamSchema(*colleague_).prepare();
        colleague_->exec(
            QStringLiteral(
                "INSERT INTO corvane.MyTable(客户名称, 联系人, 联系方式, 类型) SELECT '客户' || n, "
                "'联系人' || n, '0755-' || n, '跟进中' FROM generate_series(1, %1) AS n")
                .arg(kCustomers));

        windowConnection_ = std::make_unique<team::TeamConnection>(
            server_->settings(db_.name, db_.member), db_.memberPassword);
        session_ = std::make_unique<Session>();
        reads_ = Reads();
        session_->customerList()->setEngine(
            std::make_unique<CountedEngine>(*windowConnection_, reads_));
        window_ = std::make_unique<QWidget>();
        status_ = new StatusPanels(window_.get());
        auto* page = new QWidget(window_.get());
        grid_ = new CustomerGrid(*session_, *status_, page);
        grid_->frame()->resize(800, 500);
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        grid_->showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
        grid_->list()->completeKeys();
        new TeamLiveList(*windowConnection_, *grid_, *status_, window_.get());

        grid_->list()->setRecNo(5000);
        grid_->view()->scrollTo(grid_->view()->model()->index(5000, 1),
                                QAbstractItemView::PositionAtCenter);
        QCOMPARE(grid_->list()->fieldText(QStringLiteral("序号")), QStringLiteral("5000"));
        QVERIFY(scrolledTo() > 4000);
        reads_ = Reads();
    }

    void cleanup() {
        window_.reset();
        session_.reset();
        windowConnection_.reset();
        colleague_.reset();
    }

    void colleaguesChangeMovesOnlyItsRecord_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");  // where the change shows
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("currentRow");  // customer 5000's row afterwards
        QTest::newRow("edit")
            << "UPDATE corvane.MyTable SET 客户名称 = '改名的客户' WHERE 序号 = 4990" << kCustomers
            << 5010 << "改名的客户" << 5000;
        QTest::newRow("add") << "INSERT INTO corvane.MyTable(客户名称) VALUES ('新来的客户')"
                             << kCustomers + 1 << 0 << "新来的客户" << 5001;
        QTest::newRow("delete") << "DELETE FROM corvane.MyTable WHERE 序号 = 9000" << kCustomers - 1
                                << 1000 << "客户8999" << 4999;
    }

    void colleaguesChangeMovesOnlyItsRecord() {
        QFETCH(QString, statement);
        QFETCH(int, count);
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, currentRow);
        const int scrolled = scrolledTo();
        // Read before: the grid shows it as it was until the notice comes.
        QVERIFY(nameAt(row) != name);
        colleague_->exec(statement);

        QTRY_COMPARE_WITH_TIMEOUT(nameAt(row), name, 30000);
        QCOMPARE(grid_->list()->recordCount(), count);
        QCOMPARE(panel0(), QStringLiteral("共%1").arg(count));
        QCOMPARE(grid_->list()->recNo(), currentRow);
        QCOMPARE(grid_->list()->fieldText(QStringLiteral("序号")), QStringLiteral("5000"));
        QCOMPARE(scrolledTo(), scrolled);
        // Neither the statement nor the keys were read again.
        QCOMPARE(reads_.runs, 0);
        QCOMPARE(reads_.keySlices, 0);
    }

    // In a status listing, a colleague's new status takes the record out of
    // the list and the old one puts it back, each by its key alone.
    void statusListingFollowsAColleaguesStatus() {
        grid_->showListing(customerlist::kStatusFollowingUp, {}, QStringLiteral("跟进中"));
        grid_->list()->completeKeys();
        grid_->list()->setRecNo(5000);
        reads_ = Reads();
        QCOMPARE(nameAt(9), QStringLiteral("客户10"));

        colleague_->exec(
            QStringLiteral("UPDATE corvane.MyTable SET 类型 = '已成交' WHERE 序号 = 10"));
        QTRY_COMPARE_WITH_TIMEOUT(panel0(), QStringLiteral("共%1").arg(kCustomers - 1), 30000);
        QCOMPARE(nameAt(9), QStringLiteral("客户11"));
        QCOMPARE(grid_->list()->fieldText(QStringLiteral("序号")), QStringLiteral("5001"));

        colleague_->exec(
            QStringLiteral("UPDATE corvane.MyTable SET 类型 = '跟进中' WHERE 序号 = 10"));
        QTRY_COMPARE_WITH_TIMEOUT(panel0(), QStringLiteral("共%1").arg(kCustomers), 30000);
        QCOMPARE(nameAt(9), QStringLiteral("客户10"));
        QCOMPARE(grid_->list()->fieldText(QStringLiteral("序号")), QStringLiteral("5001"));
        QCOMPARE(reads_.runs, 0);
        QCOMPARE(reads_.keySlices, 0);
    }

    // A list still reading its keys: a record among those read is moved, one
    // beyond them is left to the keys still to come, and the count is the
    // server's.
    void changesBeyondTheKeysReadAreCounted() {
        Query list(QStringLiteral("FDQuery1"),
                   std::make_unique<team::TeamListingEngine>(*windowConnection_));
        list.setKeyBatches(100, 100);
        list.setSQL(customerlist::kAllRecords);
        list.open();
        QVERIFY(!list.keysComplete());
        colleague_->exec(QStringLiteral("DELETE FROM corvane.MyTable WHERE 序号 IN (9950, 20)"));
        QVERIFY(list.applyOthersChanges({20, 9950}));
        QCOMPARE(list.recordCount(), kCustomers - 2);
        QCOMPARE(list.text(50, 0), QStringLiteral("9949"));
        list.completeKeys();
        QCOMPARE(list.recordCount(), kCustomers - 2);
        QCOMPARE(list.text(kCustomers - 21, 0), QStringLiteral("19"));
    }

    // A thousand records in one statement: too many to name, the list is
    // read again, still on the same customer.
    void burstOfChangesReadsTheListAgain() {
        colleague_->exec(QStringLiteral(
            "UPDATE corvane.MyTable SET 客户名称 = '批量改名' || 序号 WHERE 序号 <= 1000"));
        QTRY_COMPARE_WITH_TIMEOUT(reads_.runs, 1, 30000);
        QCOMPARE(nameAt(kCustomers - 1), QStringLiteral("批量改名1"));
        QCOMPARE(grid_->list()->fieldText(QStringLiteral("序号")), QStringLiteral("5000"));
        QCOMPARE(panel0(), QStringLiteral("共%1").arg(kCustomers));
    }
};

QTEST_MAIN(TestTeamLiveList)
#include "test_team_live_list.moc"
