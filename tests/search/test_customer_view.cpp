// What the grid's list shows with a filter and a sort: the filter narrows the
// listing shown (all records, a status listing, a 查询 result) in its order,
// the sort orders whatever is listed, both survive a refresh, and without them
// every listing is exactly its statement's.
#include <QSignalSpy>
#include <QTest>

#include "CustomerList.h"
#include "CustomerView.h"
#include "SearchFixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Reads column 1, the 客户名称 that the expected lists hold, for as many rows as the query counts.
// Records a filter leaves out are not counted, so they never show up here.
QStringList shownNames(const Query& q) {
    QStringList names;
    for (int r = 0; r < q.recordCount(); ++r) names << q.text(r, 1);
    return names;
}

// Filter and sort travel together in one view, and each call replaces the view before it: calling
// with a filter alone also drops an earlier sort.
void applyView(Query& q, Connection& c, const QString& filter, const QString& column = {},
               bool descending = false) {
    q.setKeyView(customerView(c, CustomerViewSettings{filter, column, descending}));
}

// The five customers get the keys 1 to 5 in the order inserted, and the expected lists are worked
// out from that. A new customer belongs at the end, and each list that would show it has to change
// too.
class Fixture {
public:
    Fixture() : query(QStringLiteral("FDQuery1"), &table.connection) {
        table.insert(customer("广州天河贸易", "张三", "13800001111", "", "跟进中"));
        table.insert(customer("北京天河科技", "李四", "13800002222", "", "未成交"));
        table.insert(customer("成都商行", "王五", "13800003333", "", "跟进中"));
        table.insert(customer("阿里天河店", "张三", "13800004444", "", "跟进中"));
        table.insert(customer("大连渔港", "赵六", "13800005555", "", "已成交"));
        // A failed check returns from this constructor only, so the test using the fixture still
        // runs on after the failure is recorded.
        QVERIFY_THROWS_NO_EXCEPTION(search::buildIndex(table.connection));
    }
    // Must stay declared before the query: members are built in this order, the query is given
    // this table's connection, and it has to be destroyed first.
    CustomerTable table;
    Query query;
};

}  // namespace

class TestCustomerView : public QObject {
    Q_OBJECT

private slots:
    void filterKeepsTheListingsOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all records, newest first")
            << customerlist::kAllRecords << QStringList() << "天河"
            << QStringList{"阿里天河店", "北京天河科技", "广州天河贸易"};
        // This statement lists oldest first, unlike all records. Customers 1, 3 and 4 are 跟进中, and
        // 天河 leaves 1 and then 4.
        QTest::newRow("跟进中") << customerlist::kStatusFollowingUp << QStringList() << "天河"
                                << QStringList{"广州天河贸易", "阿里天河店"};
        // The only 已成交 customer is 大连渔港, which has no 天河, so this row covers a filter that leaves
        // nothing of a listing that has records.
        QTest::newRow("已成交") << customerlist::kStatusClosed << QStringList() << "天河"
                                << QStringList();
        // 张三 is the contact of customers 1 and 4; the filter then narrows that result to 4.
        QTest::newRow("查询 result") << customerlist::kSearch << customerlist::searchValues("张三")
                                     << "阿里" << QStringList{"阿里天河店"};
        // The letters gz are the initials of 广州 (guang zhou), so a filter in pinyin narrows a
        // search result too.
        QTest::newRow("查询 result, pinyin")
            << customerlist::kSearch << customerlist::searchValues("张三") << "gz"
            << QStringList{"广州天河贸易"};
    }

    void filterKeepsTheListingsOrder() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        Fixture f;
        // The view is set before the listing is opened, so the count returned by opening must
        // already be the filtered one.
        applyView(f.query, f.table.connection, filter);
        QCOMPARE(openCustomerList(f.query, sql, values), expected.size());
        QCOMPARE(shownNames(f.query), expected);
    }

    void sortsByAnyColumn_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        // Pinyin order: a(阿) b(北) c(成) d(大) g(广).
        QTest::newRow("客户名称 ascending")
            << "客户名称" << false
            << QStringList{"阿里天河店", "北京天河科技", "成都商行", "大连渔港", "广州天河贸易"};
        QTest::newRow("客户名称 descending")
            << "客户名称" << true
            << QStringList{"广州天河贸易", "大连渔港", "成都商行", "北京天河科技", "阿里天河店"};
        // Ties (two 张三) by 序号; l(李) w(王) z(张) z(赵: zhao after zhang).
        QTest::newRow("联系人, ties by 序号")
            << "联系人" << false
            << QStringList{"北京天河科技", "成都商行", "广州天河贸易", "阿里天河店", "大连渔港"};
        // Descending is the exact reverse of ascending, ties included: the two 张三 come as keys 4,
        // 1 instead of 1, 4.
        QTest::newRow("联系人 descending, ties reversed")
            << "联系人" << true
            << QStringList{"大连渔港", "阿里天河店", "广州天河贸易", "成都商行", "北京天河科技"};
        // Ascending keys give the order of insertion, the reverse of the unsorted listing, so a
        // sort that did nothing would fail here.
        QTest::newRow("序号 as numbers")
            << "序号" << false
            << QStringList{"广州天河贸易", "北京天河科技", "成都商行", "阿里天河店", "大连渔港"};
        // By pinyin 跟进中 (g) comes before 未成交 (w) and 已成交 (y). The three 跟进中 customers tie and fall
        // back to their keys 1, 3, 4.
        QTest::newRow("类型") << "类型" << false
                              << QStringList{"广州天河贸易", "成都商行", "阿里天河店",
                                             "北京天河科技", "大连渔港"};
    }

    void sortsByAnyColumn() {
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);
        Fixture f;
        openCustomerList(f.query, customerlist::kAllRecords);
        // Here the listing is already open, so setting the view has to reorder it without opening
        // it again.
        applyView(f.query, f.table.connection, QString(), column, descending);
        QCOMPARE(shownNames(f.query), expected);
    }

    void numbersInKeySortAsNumbers() {
        CustomerTable t;
        // Twelve records take the keys to two digits. Sorted as text they would run 1, 10, 11, 12,
        // 2, and row 1 would show 10 instead of 2.
        for (int i = 0; i < 12; ++i)
            t.insert(customer(QStringLiteral("客户%1").arg(i + 1), "", ""));
        Query q(QStringLiteral("FDQuery1"), &t.connection);
        openCustomerList(q, customerlist::kAllRecords);
        applyView(q, t.connection, QString(), QStringLiteral("序号"));
        QCOMPARE(q.text(0, 0), QStringLiteral("1"));
        QCOMPARE(q.text(1, 0), QStringLiteral("2"));
        QCOMPARE(q.text(11, 0), QStringLiteral("12"));
    }

    void keysFarApartSortAndFilter() {
        CustomerTable t;
        t.insert(customer("北京", "", ""));
        // A key of a million millions and a negative one beside key 1: neither sort nor filter may
        // count on keys being small, positive or close together.
        t.connection.execSQL("INSERT INTO MyTable(序号, 客户名称) VALUES(1000000000000, '阿里')");
        t.connection.execSQL("INSERT INTO MyTable(序号, 客户名称) VALUES(-5, '成都')");
        // Built after the three inserts, so that the index covers the records with the unusual
        // keys when the filter below asks for them.
        QVERIFY(search::buildIndex(t.connection));
        Query q(QStringLiteral("FDQuery1"), &t.connection);
        openCustomerList(q, customerlist::kAllRecords);
        applyView(q, t.connection, QString(), QStringLiteral("客户名称"));
        QCOMPARE(shownNames(q), (QStringList{"阿里", "北京", "成都"}));
        // The initials of 阿里 find the record with the huge key.
        applyView(q, t.connection, QStringLiteral("al"));
        QCOMPARE(shownNames(q), QStringList{"阿里"});
    }

    void filterAndSortTogether() {
        Fixture f;
        openCustomerList(f.query, customerlist::kAllRecords);
        applyView(f.query, f.table.connection, "天河", "客户名称");
        QCOMPARE(shownNames(f.query), (QStringList{"阿里天河店", "北京天河科技", "广州天河贸易"}));
    }

    void viewSurvivesRefreshAndChanges() {
        Fixture f;
        openCustomerList(f.query, customerlist::kAllRecords);
        applyView(f.query, f.table.connection, "天河", "客户名称");
        f.query.setRecNo(1);  // 北京天河科技
        // 安徽 (an hui) sorts between 阿里 and 北京, so the current record moves from row 1 to row 2.
        // Keeping the row number instead of the record would leave 安徽天河 current.
        f.table.insert(customer("安徽天河", "钱七", "1"));
        // Has no 天河 in it, so the refresh must leave it out.
        f.table.insert(customer("无关", "孙八", "2"));
        f.query.refresh();
        QCOMPARE(shownNames(f.query),
                 (QStringList{"阿里天河店", "安徽天河", "北京天河科技", "广州天河贸易"}));
        // The same record stays current.
        QCOMPARE(f.query.fieldText(QStringLiteral("客户名称")), QStringLiteral("北京天河科技"));
    }

    void newViewKeepsTheCurrentRecordWhenShown() {
        Fixture f;
        openCustomerList(f.query, customerlist::kAllRecords);
        f.query.setRecNo(3);  // 北京天河科技
        // Created after the listing is opened, so it counts only the resets that the new view
        // causes.
        QSignalSpy resets(&f.query, &Query::listReset);
        applyView(f.query, f.table.connection, "天河");
        QCOMPARE(resets.count(), 1);
        QCOMPARE(f.query.fieldText(QStringLiteral("客户名称")), QStringLiteral("北京天河科技"));
        applyView(f.query, f.table.connection, "成都");
        // 北京天河科技 is not shown under this filter, so the first row becomes current.
        QCOMPARE(f.query.recNo(), 0);
        applyView(f.query, f.table.connection, "不存在");
        // With no rows left there is no current record, which recNo() reports as -1.
        QCOMPARE(f.query.recNo(), -1);
        QCOMPARE(f.query.recordCount(), 0);
    }

    // Borrows the listings of the filter test. Its filter and expected columns are filled as well
    // but not fetched, since the statement's own rows are the measure here.
    void withoutViewEveryListingIsItsStatements_data() { filterKeepsTheListingsOrder_data(); }

    void withoutViewEveryListingIsItsStatements() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        Fixture f;
        // A view set and taken away again, and a blank filter, leave nothing behind.
        applyView(f.query, f.table.connection, "天河", "客户名称");
        openCustomerList(f.query, sql, values);
        // A filter of spaces alone counts as no filter, so this call removes the view rather than
        // looking for spaces.
        applyView(f.query, f.table.connection, "   ");
        QVERIFY(!f.query.hasKeyView());
        QCOMPARE(listedRows(f.query), f.table.plainRows(sql, values));
        // Compared a second time because a refresh must not bring the removed view back.
        f.query.refresh();
        QCOMPARE(listedRows(f.query), f.table.plainRows(sql, values));
    }
};

QTEST_GUILESS_MAIN(TestCustomerView)
#include "test_customer_view.moc"
