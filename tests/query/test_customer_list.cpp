// The five listings of the customer list: which records, in which order, how
// many, and texts that come back exactly.
#include <QTest>

#include "Connection.h"
#include "CustomerList.h"
#include "CustomerTable.h"
#include "Error.h"
#include "Query.h"

using namespace corvane;
using corvane::test::Customer;
using corvane::test::CustomerTable;

namespace {

// Only the name and type are set, so the other columns keep the defaults of Customer. The listings
// by status can then differ only through the type.
Customer withType(const QString& name, const QString& type) {
    Customer c;
    c.name = name;
    c.type = type;
    return c;
}

// Sets just the three columns that the search cases probe. The remark stays empty in every such
// record, which matters for the empty search text: a search that also looked at the remark would
// return all six records instead of one.
Customer person(const QString& name, const QString& linkman, const QString& contact) {
    Customer c;
    c.name = name;
    c.linkman = linkman;
    c.contact = contact;
    return c;
}

}  // namespace

// Every test but countText builds its own CustomerTable, and the search test builds one per pass,
// so keys start again at 1 and an expected key is simply the position of the insert call. A new
// record put between existing inserts shifts all later keys in the data tables. Where a slot has a
// twin ending in _data, Qt Test runs it once per row, and the names in QFETCH must match the
// column names there.
class TestCustomerList : public QObject {
    Q_OBJECT

private slots:
    void emptyTableListsNothing_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("all") << customerlist::kAllRecords << QStringList();
        QTest::newRow("跟进中") << customerlist::kStatusFollowingUp << QStringList();
        QTest::newRow("未成交") << customerlist::kStatusNotClosed << QStringList();
        QTest::newRow("已成交") << customerlist::kStatusClosed << QStringList();
        // The search is the one listing here with parameters, so it gets its values from
        // searchValues; the status listings carry their word inside the statement and pass an
        // empty list.
        QTest::newRow("search") << customerlist::kSearch
                                << customerlist::searchValues(QStringLiteral("x"));
    }

    void emptyTableListsNothing() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        // The table is declared before the query because the query holds a pointer to its
        // connection. Locals are destroyed in reverse order, so the query goes first.
        CustomerTable table;
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        QCOMPARE(openCustomerList(query, sql, values), 0);
        QVERIFY(query.isOpen());
        // An open list without rows differs from a closed one: it has its columns, but the current
        // row is -1 and reading a field gives an empty text instead of failing.
        QCOMPARE(query.recNo(), -1);
        // The key 序号 plus the eleven text columns.
        QCOMPARE(query.fieldCount(), 12);
        QCOMPARE(query.fieldText(QStringLiteral("客户名称")), QString());
    }

    void fieldsComeInTableOrder() {
        CustomerTable table;
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        QStringList labels;
        for (int f = 0; f < query.fieldCount(); ++f) {
            QCOMPARE(query.fieldName(f), query.displayLabel(f));
            labels << query.displayLabel(f);
        }
        // 序号 has to come first, since listedKeys reads the keys from column 0.
        QCOMPARE(labels, QStringList{QStringLiteral("序号")} + test::kTextColumns);
    }

    void listingsSelectAndOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<qint64>>("keys");
        // Eight records are inserted, so this row also shows that types outside the three
        // statuses, such as 客户类型 in record 6, appear in the full listing.
        QTest::newRow("all, newest first")
            << customerlist::kAllRecords << QList<qint64>{8, 7, 6, 5, 4, 3, 2, 1};
        // A leading space is compared; trailing spaces were never stored.
        QTest::newRow("跟进中, oldest first")
            << customerlist::kStatusFollowingUp << QList<qint64>{2, 5, 7};
        QTest::newRow("未成交") << customerlist::kStatusNotClosed << QList<qint64>{1};
        // Record 8 holds 已成交x and must stay out, so the status is compared as a whole and not as a
        // prefix.
        QTest::newRow("已成交, exact word") << customerlist::kStatusClosed << QList<qint64>{3};
    }

    void listingsSelectAndOrder() {
        QFETCH(QString, sql);
        QFETCH(QList<qint64>, keys);
        CustomerTable table;
        table.insert(withType("A", QStringLiteral("未成交")));
        table.insert(withType("B", QStringLiteral("跟进中")));
        table.insert(withType("C", QStringLiteral("已成交")));
        // Record 4 differs from the status by a leading space and is missing from the expected {2,
        // 5, 7}; record 5, with a space, a tab and a space after the word, is in it.
        table.insert(withType("D", QStringLiteral(" 跟进中")));
        table.insert(withType("E", QStringLiteral("跟进中 \t ")));
        table.insert(withType("F", QStringLiteral("客户类型")));
        table.insert(withType("G", QStringLiteral("跟进中")));
        table.insert(withType("H", QStringLiteral("已成交x")));

        Query query(QStringLiteral("FDQuery1"), &table.connection);
        QCOMPARE(openCustomerList(query, sql), keys.size());
        QVERIFY(query.listsByKeys());
        QCOMPARE(test::listedKeys(query), keys);
        QCOMPARE(query.recNo(), 0);
        // Calls first() on the expected keys, so every data row of this test needs at least one
        // key; a listing expected to be empty belongs in another test.
        QCOMPARE(query.fieldText(QStringLiteral("序号")), QString::number(keys.first()));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("keys");
        QTest::newRow("name") << QStringLiteral("张三公司") << QList<qint64>{1};
        // 李四 is the linkman of record 1 and the name of record 2. The result is in ascending key
        // order, unlike the full listing, which starts with the newest.
        QTest::newRow("linkman of one, name of another, each once")
            << QStringLiteral("李四") << QList<qint64>{1, 2};
        QTest::newRow("contact") << QStringLiteral("010-12345678") << QList<qint64>{1};
        // A value must equal the whole field: 张三 is only the start of 张三公司, so nothing is found.
        QTest::newRow("part of a name") << QStringLiteral("张三") << QList<qint64>{};
        QTest::newRow("trailing spaces ignored")
            << QStringLiteral("张三公司  \t") << QList<qint64>{1};
        QTest::newRow("leading spaces compared") << QStringLiteral(" 张三公司") << QList<qint64>{};
        QTest::newRow("stored leading spaces") << QStringLiteral("  lead") << QList<qint64>{6};
        QTest::newRow("quotes and apostrophes")
            << QStringLiteral("O'Brien \"Ltd\"") << QList<qint64>{3};
        QTest::newRow("no case folding") << QStringLiteral("o'brien \"ltd\"") << QList<qint64>{};
        QTest::newRow("percent sign") << QStringLiteral("100%") << QList<qint64>{3};
        // With LIKE matching, this text would find 100% in record 3. The empty result shows that
        // the percent sign is compared as a plain character.
        QTest::newRow("percent is no wildcard") << QStringLiteral("10%") << QList<qint64>{};
        QTest::newRow("lone percent") << QStringLiteral("%") << QList<qint64>{5};
        // As a LIKE pattern, an underscore would match any one-character field and so also find
        // record 6, whose linkman and contact are k and c.
        QTest::newRow("underscore") << QStringLiteral("_") << QList<qint64>{5};
        QTest::newRow("semicolon") << QStringLiteral("a;b") << QList<qint64>{3};
        QTest::newRow("injection that matches")
            << QStringLiteral("x' OR '1'='1") << QList<qint64>{4};
        // If this were spliced between quotes in the statement, the condition would be true for
        // every record. Bound as a value, it equals no field, whereas the row before it equals the
        // name of record 4.
        QTest::newRow("injection") << QStringLiteral("' OR '1'='1") << QList<qint64>{};
        QTest::newRow("statement in text")
            << QStringLiteral("1 OR 1=1; DROP TABLE MyTable") << QList<qint64>{4};
        // Record 4 is the one with an empty linkman. The next row gives the same result because
        // trailing blanks are dropped, which leaves nothing of a text made of spaces.
        QTest::newRow("empty text") << QString() << QList<qint64>{4};
        QTest::newRow("only spaces") << QStringLiteral("   ") << QList<qint64>{4};
        QTest::newRow("digits kept as typed") << QStringLiteral("0123") << QList<qint64>{2};
        // The fields are compared as text, so 123 does not find the contact 0123 of record 2,
        // although the numbers are equal.
        QTest::newRow("number form differs") << QStringLiteral("123") << QList<qint64>{};
    }

    void search() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, keys);
        // The same keys in the same order are expected without and with the indexes, so neither
        // the result nor its order may depend on how the engine finds the records.
        for (const bool indexes : {false, true}) {
            CustomerTable table(indexes);
            table.insert(person(QStringLiteral("张三公司"), QStringLiteral("李四"),
                                QStringLiteral("010-12345678")));
            table.insert(
                person(QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("0123")));
            table.insert(person(QStringLiteral("O'Brien \"Ltd\""), QStringLiteral("100%"),
                                QStringLiteral("a;b")));
            table.insert(person(QStringLiteral("x' OR '1'='1"), QString(),
                                QStringLiteral("1 OR 1=1; DROP TABLE MyTable")));
            table.insert(person(QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("*")));
            table.insert(
                person(QStringLiteral("  lead"), QStringLiteral("k"), QStringLiteral("c")));

            Query query(QStringLiteral("FDQuery1"), &table.connection);
            const int count =
                openCustomerList(query, customerlist::kSearch, customerlist::searchValues(text));
            QCOMPARE(count, keys.size());
            QCOMPARE(test::listedKeys(query), keys);
            // The statement is still the unchanged constant after the search, so the text
            // travelled beside it as a value.
            QCOMPARE(query.sql(), customerlist::kSearch);
            // Nothing in the text ever ran as part of a statement.
            QCOMPARE(table.connection.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")),
                     std::optional<QString>(QStringLiteral("6")));
        }
    }

    void textsListedExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listed");
        // Long enough to show any cut to a fixed length, in a character that takes three bytes in
        // UTF-8.
        const QString longText = QString(10000, QChar(u'长'));
        QTest::newRow("10,000 characters") << longText << longText;
        QTest::newRow("10,000 characters, trailing blanks") << longText + "  \n" << longText;
        QTest::newRow("control characters inside")
            << QStringLiteral("a\tb\u0001c\u001fd") << QStringLiteral("a\tb\u0001c\u001fd");
        // Only the run of line breaks at the end is dropped; the \r\n between the two lines comes
        // back as it was, not turned into \n.
        QTest::newRow("line breaks inside, not at the end")
            << QStringLiteral("第一行\r\n第二行\n\r\n") << QStringLiteral("第一行\r\n第二行");
        QTest::newRow("Chinese") << QStringLiteral("北京某某科技有限公司")
                                 << QStringLiteral("北京某某科技有限公司");
        QTest::newRow("Japanese") << QStringLiteral("株式会社テスト・日本語")
                                  << QStringLiteral("株式会社テスト・日本語");
        QTest::newRow("emoji") << QStringLiteral("客户😀👍🏽👨‍👩‍👧")
                               << QStringLiteral("客户😀👍🏽👨‍👩‍👧");
        QTest::newRow("leading blanks stay") << QStringLiteral("  \tx") << QStringLiteral("  \tx");
        QTest::newRow("only blanks") << QStringLiteral(" \t\r\n") << QString();
        QTest::newRow("number-like") << QStringLiteral("0123") << QStringLiteral("0123");
    }

    void textsListedExactly() {
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        CustomerTable table;
        Customer c;
        // The same text goes into the name and the remark, so both the first and the last text
        // column are checked for the same trimming.
        c.name = stored;
        c.remark = stored;
        table.insert(c);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        QCOMPARE(query.fieldText(QStringLiteral("客户名称")), listed);
        QCOMPARE(query.fieldText(QStringLiteral("备注")), listed);
        // Found again by the search with the text as stored.
        QCOMPARE(openCustomerList(query, customerlist::kSearch, customerlist::searchValues(stored)),
                 1);
    }

    // With the indexes in place the engine may visit the records in another
    // order; every listing still gives exactly the rows, in the order, of its
    // statement on the table without them.
    void indexedListingsMatchPlainStatements() {
        CustomerTable table;
        const QStringList types = {QStringLiteral("跟进中"), QStringLiteral("未成交"),
                                   QStringLiteral("已成交"), QStringLiteral("客户类型")};
        // The moduli 37, 41 and 29 spread equal texts over name, linkman and contact in different
        // records. The types simply take turns, as i * 5 modulo 4 equals i modulo 4.
        for (int i = 0; i < 300; ++i) {
            Customer c;
            c.name = QStringLiteral("客户%1").arg(i % 37);
            c.linkman = QStringLiteral("客户%1").arg((i * 7) % 41);
            c.contact = QStringLiteral("客户%1").arg((i * 13) % 29);
            c.type = types.at((i * 5) % types.size());
            c.remark = QStringLiteral("备注 %1").arg(i);
            table.insert(c);
        }
        // Leaves gaps in the keys, so a row's position cannot be worked out from its key.
        table.remove(17);
        table.remove(150);

        struct Listing {
            QString sql;
            QStringList values;
        };
        QList<Listing> listings = {{customerlist::kAllRecords, {}},
                                   {customerlist::kStatusFollowingUp, {}},
                                   {customerlist::kStatusNotClosed, {}},
                                   {customerlist::kStatusClosed, {}}};
        // 客户3 and 客户12 occur in all three columns, 客户40 only as a linkman, since names end at 客户36
        // and contacts at 客户28, and 客户99 nowhere, which covers an empty result.
        for (const char* text : {"客户3", "客户12", "客户40", "客户99"})
            listings.append(
                {customerlist::kSearch, customerlist::searchValues(QString::fromUtf8(text))});

        QList<QList<QStringList>> expected;
        // Must run before createIndexes, as these rows are the reference taken from the table
        // without indexes.
        for (const Listing& l : listings) expected << table.plainRows(l.sql, l.values);
        table.createIndexes();

        Query query(QStringLiteral("FDQuery1"), &table.connection);
        // One query is reopened for all listings, so rows left over from the previous listing
        // would show up as a difference.
        for (qsizetype i = 0; i < listings.size(); ++i) {
            openCustomerList(query, listings[i].sql, listings[i].values);
            QVERIFY(query.listsByKeys());
            QCOMPARE(test::listedRows(query), expected[i]);
        }
    }

    void listingOpensTheConnection() {
        CustomerTable table;
        table.insert(Customer());
        // The record is already in the database file, so the count of 1 shows that opening the
        // list reopened that same file without being configured again.
        table.connection.close();
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        QCOMPARE(openCustomerList(query, customerlist::kAllRecords), 1);
        QVERIFY(table.connection.isOpen());
    }

    void listingStartsAfreshOnTheFirstRow() {
        CustomerTable table;
        for (int i = 0; i < 3; ++i) table.insert(Customer());
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        // Moves off the first row; otherwise the later check for row 0 would pass even if the old
        // position were kept.
        query.last();
        table.insert(Customer());
        QCOMPARE(openCustomerList(query, customerlist::kAllRecords), 4);
        QCOMPARE(query.recNo(), 0);
        QCOMPARE(query.fieldText(QStringLiteral("序号")), QStringLiteral("4"));
    }

    void failedListingLeavesTheListClosed() {
        CustomerTable table;
        table.insert(Customer());
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        // The list is opened with one record first, so the checks after the failure prove that the
        // earlier rows are gone, not merely that none were loaded.
        openCustomerList(query, customerlist::kAllRecords);
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 openCustomerList(query, QStringLiteral("SELECT * FROM NoTable")));
        QVERIFY(!query.isOpen());
        QCOMPARE(query.recordCount(), 0);
    }

    void countText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("共0");
        QTest::newRow("some") << 7 << QStringLiteral("共7");
        // Seven digits show that no thousands separators are put in.
        QTest::newRow("a million") << 1000000 << QStringLiteral("共1000000");
    }

    void countText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        // The namespace is needed: inside the class, the plain name finds this test slot, which
        // takes no arguments, and hides the function.
        QCOMPARE(corvane::countText(count), text);
    }
};

// These tests use no widgets, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestCustomerList)
#include "test_customer_list.moc"
