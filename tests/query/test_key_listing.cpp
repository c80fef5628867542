// Which statements the list runs as a list of keys, and the key statement it
// derives: the same records, ordered by us.
#include <QTest>

#include "CustomerList.h"
#include "KeyListing.h"

using namespace corvane;

// Each data row gives one statement to KeyListing::plan and states whether it is accepted. For an
// accepted one, the derived key statement must match character by character, and the sort
// direction is reported apart from it.
class TestKeyListing : public QObject {
    Q_OBJECT

private slots:
    void plan_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("keySql");
        // False stands for both ascending and no order at all, since plan() compares only with
        // Descending.
        QTest::addColumn<bool>("descending");

        // The ORDER BY clause is gone from the key statement and survives only as the descending
        // flag.
        QTest::newRow("all records") << customerlist::kAllRecords << true
                                     << QStringLiteral("SELECT 序号 FROM MyTable") << true;
        QTest::newRow("status") << customerlist::kStatusFollowingUp << true
                                << QStringLiteral("SELECT 序号 FROM MyTable WHERE 类型 =\"跟进中\"")
                                << false;
        // The three placeholders stay in number and order, so the values of the full statement fit
        // the key statement too.
        QTest::newRow("search")
            << customerlist::kSearch << true
            << QStringLiteral(
                   "SELECT 序号 FROM MyTable WHERE 客户名称 = ? OR 联系方式 = ? OR 联系人 = ?")
            << false;
        QTest::newRow("no clause") << QStringLiteral("SELECT * FROM MyTable") << true
                                   << QStringLiteral("SELECT 序号 FROM MyTable") << false;
        // Only the column list and the order are rewritten; the text from "from" to ":t" keeps its
        // case and spacing.
        QTest::newRow("keywords in any case")
            << QStringLiteral("select  *  from mytable where 类型=:t order by 序号 DESC") << true
            << QStringLiteral("SELECT 序号 from mytable where 类型=:t") << true;
        QTest::newRow("ascending key order")
            << QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 asc") << true
            << QStringLiteral("SELECT 序号 FROM MyTable") << false;
        // The doubled quotes around 2 do not end the text, so the semicolon, ORDER BY and LIMIT
        // all stay inside it.
        QTest::newRow("quoted keywords are texts")
            << QStringLiteral("SELECT * FROM MyTable WHERE 备注 = 'ORDER BY 1; LIMIT ''2'''")
            << true
            << QStringLiteral("SELECT 序号 FROM MyTable WHERE 备注 = 'ORDER BY 1; LIMIT ''2'''")
            << false;

        // Fills the keySql column of refused statements; plan() returns before comparing it.
        const QString none;
        QTest::newRow("other columns")
            << QStringLiteral("SELECT 客户名称 FROM MyTable") << false << none << false;
        // The name begins with MyTable, so a prefix match would wrongly accept it.
        QTest::newRow("other table")
            << QStringLiteral("SELECT * FROM MyTable_Admin") << false << none << false;
        // Sorting by key cannot reproduce an order by another column.
        QTest::newRow("other order")
            << QStringLiteral("SELECT * FROM MyTable ORDER BY 客户名称") << false << none << false;
        QTest::newRow("two orders")
            << QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc, 客户名称") << false << none
            << false;
        QTest::newRow("limit") << QStringLiteral("SELECT * FROM MyTable LIMIT 5") << false << none
                               << false;
        // Dropping the order would change which records the limit picks: of keys 1 to 9,
        // descending gives 9 to 5, while an unordered read may give 1 to 5.
        QTest::newRow("order and limit")
            << QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc LIMIT 5") << false << none
            << false;
        QTest::newRow("group") << QStringLiteral("SELECT * FROM MyTable WHERE 1 GROUP BY 类型")
                               << false << none << false;
        QTest::newRow("alias") << QStringLiteral("SELECT * FROM MyTable t WHERE t.类型 = 'x'")
                               << false << none << false;
        QTest::newRow("join") << QStringLiteral("SELECT * FROM MyTable, MyTable_Admin") << false
                              << none << false;
        QTest::newRow("second statement")
            << QStringLiteral("SELECT * FROM MyTable; DELETE FROM MyTable") << false << none
            << false;
        // The ORDER BY here is comment text and sorts nothing, so it must not be taken for a
        // descending order.
        QTest::newRow("comment") << QStringLiteral("SELECT * FROM MyTable -- ORDER BY 序号 desc")
                                 << false << none << false;
        QTest::newRow("open quote")
            << QStringLiteral("SELECT * FROM MyTable WHERE 备注 = 'x") << false << none << false;
        // An order or limit inside parentheses also leads to refusal, although the outer statement
        // has neither.
        QTest::newRow("ordered subquery")
            << QStringLiteral(
                   "SELECT * FROM MyTable WHERE 序号 IN (SELECT 序号 FROM MyTable ORDER BY 序号 "
                   "LIMIT 2)")
            << false << none << false;
    }

    void plan() {
        QFETCH(QString, sql);
        QFETCH(bool, byKeys);
        QFETCH(QString, keySql);
        QFETCH(bool, descending);
        const KeyListing listing = KeyListing::plan(sql);
        QCOMPARE(listing.byKeys, byKeys);
        // A refused statement has no key statement or order to check.
        if (!byKeys) return;
        QCOMPARE(listing.keySql, keySql);
        QCOMPARE(listing.order == KeyListing::Order::Descending, descending);
    }
};

// Only strings are examined, so no GUI application is created.
QTEST_GUILESS_MAIN(TestKeyListing)
#include "test_key_listing.moc"
