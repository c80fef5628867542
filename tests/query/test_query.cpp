// The dataset behind the grid: moving, refreshing, its errors, and reading the
// texts of its rows a page at a time.
#include <QSignalSpy>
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

// Holds the dataset name as well as the text, so it only fits queries built as FDQuery1.
const QString kClosedMessage =
    QStringLiteral("FDQuery1: Cannot perform this operation on a closed dataset");

// Runs the action and hands back the text of the StoreError it throws, or a null string when it
// returns normally. Comparing the result with a non-empty text therefore also proves that the
// action threw; exceptions of other types pass through and fail the test.
QString storeMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

// Each test builds its own CustomerTable and a Query on that table's connection, so no rows,
// position or cached page carry over between tests. The Query takes a pointer to the connection
// and is declared after the table, so it is destroyed first; keep that order in new tests.
class TestQuery : public QObject {
    Q_OBJECT

private slots:
    void closedListRefusesToMove_data() {
        QTest::addColumn<int>("operation");
        QTest::newRow("refresh") << 0;
        QTest::newRow("first") << 1;
        QTest::newRow("next") << 2;
        QTest::newRow("last") << 3;
    }

    // The table has rows, so a refusal can only come from the dataset being closed. Besides the
    // message, the test checks that the failed call neither opened the list nor told its listeners
    // about a reset.
    void closedListRefusesToMove() {
        QFETCH(int, operation);
        CustomerTable table;
        table.fillNumbered(2);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        query.setSQL(customerlist::kAllRecords);
        // Attached after setSQL, so that only signals sent by the attempted move are counted.
        QSignalSpy resets(&query, &Query::listReset);
        const QString message = storeMessage([&] {
            switch (operation) {
                case 0:
                    query.refresh();
                    break;
                case 1:
                    query.first();
                    break;
                case 2:
                    query.next();
                    break;
                // Operation 3, the "last" row, ends up here.
                default:
                    query.last();
                    break;
            }
        });
        QCOMPARE(message, kClosedMessage);
        QVERIFY(!query.isOpen());
        QCOMPARE(resets.count(), 0);
    }

    // The prefix is the name given to the constructor, so a second name shows that it is not a
    // fixed text.
    void errorsCarryTheDatasetName() {
        CustomerTable table;
        Query query(QStringLiteral("FDQuery2admin"), &table.connection);
        QCOMPARE(
            storeMessage([&] { query.refresh(); }),
            QStringLiteral("FDQuery2admin: Cannot perform this operation on a closed dataset"));
    }

    // Looking up a field on a closed list gives the "not found" message, not the closed-dataset
    // one that moving gives. Once the list is open, the same name yields the text of the current
    // row, and an unknown name still fails.
    void fieldNotFound() {
        CustomerTable table;
        table.fillNumbered(1);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        // A closed list has no fields at all.
        QCOMPARE(storeMessage([&] { query.fieldText(QStringLiteral("序号")); }),
                 QStringLiteral("FDQuery1: Field '序号' not found"));
        openCustomerList(query, customerlist::kAllRecords);
        QCOMPARE(query.fieldText(QStringLiteral("序号")), QStringLiteral("1"));
        QCOMPARE(storeMessage([&] { query.fieldText(QStringLiteral("无此字段")); }),
                 QStringLiteral("FDQuery1: Field '无此字段' not found"));
    }

    // Reading a closed list is harmless where moving in it throws: the counts are 0, the row is -1
    // and a text is empty, even though the table holds three records.
    void closedListShowsNothing() {
        CustomerTable table;
        table.fillNumbered(3);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        QCOMPARE(query.recordCount(), 0);
        QCOMPARE(query.fieldCount(), 0);
        QCOMPARE(query.recNo(), -1);
        QCOMPARE(query.text(0, 0), QString());
        QCOMPARE(query.listBytes(), 0);
    }

    void navigation() {
        CustomerTable table;
        table.fillNumbered(3);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        // Created after opening, so the positioning done by the open is not among the counted
        // moves.
        QSignalSpy moves(&query, &Query::currentRowChanged);
        query.first();  // already there
        QCOMPARE(moves.count(), 0);
        query.next();
        query.next();
        QCOMPARE(query.recNo(), 2);
        QCOMPARE(query.fieldText(QStringLiteral("客户名称")), QStringLiteral("客户1"));
        query.next();  // on the last row it stays
        QCOMPARE(query.recNo(), 2);
        query.first();
        QCOMPARE(query.recNo(), 0);
        query.last();
        QCOMPARE(query.recNo(), 2);
        // Row numbers out of range are ignored, not clamped: -1 would otherwise have moved the
        // position off row 2. Neither call may send a signal.
        query.setRecNo(7);  // the grid never asks for rows that are not there
        query.setRecNo(-1);
        QCOMPARE(query.recNo(), 2);
        // The four are two next() calls, first() and last(). The calls that left the row where it
        // was add nothing.
        QCOMPARE(moves.count(), 4);
        QCOMPARE(moves.last().at(0).toInt(), 2);
    }

    // An open list without rows differs from a closed one: moving does not throw, the row stays -1
    // and no signal is sent.
    void navigationOnAnEmptyList() {
        CustomerTable table;
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        QSignalSpy moves(&query, &Query::currentRowChanged);
        query.first();
        query.next();
        query.last();
        QCOMPARE(query.recNo(), -1);
        QCOMPARE(moves.count(), 0);
    }

    // The columns are the records at the start, the row to stand on (-1 leaves it as opened), the
    // keys deleted and the number of records inserted behind the list's back, and the row expected
    // after the refresh. The expected rows follow one order of preference: the same record, else
    // the same row number, else the last row, else -1.
    void refreshRestoresTheRow_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<qint64>>("deleted");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("expectedRow");

        // The all-records listing: row 0 is the highest key.
        QTest::newRow("nothing changed") << 5 << 2 << QList<qint64>{} << 0 << 2;
        // Row 2 of keys 5 to 1 is key 3. The insert gets key 6 and goes on top, which pushes key 3
        // to row 3.
        QTest::newRow("record kept, moved down by a new one")
            << 5 << 2 << QList<qint64>{} << 1 << 3;
        // Without key 5 the list is 4, 3, 2, 1, so key 3 is now on row 1.
        QTest::newRow("record kept, moved up") << 5 << 2 << QList<qint64>{5} << 0 << 1;
        // Key 3 itself is deleted, leaving 5, 4, 2, 1; the position stays on row 2, which now
        // shows key 2.
        QTest::newRow("record gone: same row number") << 5 << 2 << QList<qint64>{3} << 0 << 2;
        // Row 4 is key 1. With keys 1 and 2 deleted only rows 0 to 2 are left, so row 4 no longer
        // exists and the last one is taken.
        QTest::newRow("record gone, fewer rows: last row")
            << 5 << 4 << QList<qint64>{1, 2} << 0 << 2;
        QTest::newRow("all gone: no row") << 3 << 1 << QList<qint64>{1, 2, 3} << 0 << -1;
        QTest::newRow("was empty: first row") << 0 << -1 << QList<qint64>{} << 2 << 0;
        QTest::newRow("first row kept") << 4 << 0 << QList<qint64>{} << 0 << 0;
    }

    void refreshRestoresTheRow() {
        QFETCH(int, records);
        QFETCH(int, row);
        QFETCH(QList<qint64>, deleted);
        QFETCH(int, inserted);
        QFETCH(int, expectedRow);
        CustomerTable table;
        table.fillNumbered(records);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        if (row >= 0) query.setRecNo(row);
        // Empty when the list has no row; the check at the end relies on that to tell "no record
        // noted" from a real key.
        const QString notedKey = query.fieldText(QStringLiteral("序号"));
        for (qint64 key : deleted) table.remove(key);
        for (int i = 0; i < inserted; ++i) table.insert(Customer());

        // The spies start after the opening and positioning, so they see the refresh alone.
        QSignalSpy resets(&query, &Query::listReset);
        QSignalSpy moves(&query, &Query::currentRowChanged);
        query.refresh();
        QCOMPARE(query.recNo(), expectedRow);
        QCOMPARE(query.recordCount(), records - deleted.size() + inserted);
        QCOMPARE(resets.count(), 1);
        // One move is reported even when the row number is the same as before, as in "nothing
        // changed": listeners can rely on the signal after each successful refresh.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), expectedRow);
        // Only a record that still exists can be found again. The empty test is needed for the
        // list that began empty: there the refresh lands on a new record, which has a key to
        // compare with nothing.
        if (!notedKey.isEmpty() && !deleted.contains(notedKey.toLongLong()))
            QCOMPARE(query.fieldText(QStringLiteral("序号")), notedKey);
    }

    // A refresh runs the list's own statement and values again.
    void refreshRunsTheSearchAgain() {
        CustomerTable table;
        table.fillNumbered(4);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kSearch,
                         customerlist::searchValues(QStringLiteral("客户3")));
        QCOMPARE(query.recordCount(), 1);
        // Gets key 5; the matching record below gets key 6, hence the expected 3 and 6.
        table.insert(Customer());  // does not match
        Customer match;
        match.name = QStringLiteral("客户3");
        table.insert(match);
        query.refresh();
        QCOMPARE(test::listedKeys(query), (QList<qint64>{3, 6}));
        // The change makes record 3 drop out of the search without deleting it, so the next
        // refresh must leave it out and settle on row 0, now key 6.
        table.connection.execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = 'x' WHERE 序号 = 3"));
        query.refresh();
        QCOMPARE(test::listedKeys(query), (QList<qint64>{6}));
        QCOMPARE(query.recNo(), 0);
    }

    // A refresh must not give up the old list before the new one has been read. With the table
    // dropped the statement fails, and the list has to stay open with its count and its row.
    void failedRefreshKeepsTheList() {
        CustomerTable table;
        table.fillNumbered(3);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        query.setRecNo(1);
        table.connection.execSQL(QStringLiteral("DROP TABLE MyTable"));
        QVERIFY(storeMessage([&] { query.refresh(); }).contains(QStringLiteral("MyTable")));
        QVERIFY(query.isOpen());
        QCOMPARE(query.recordCount(), 3);
        QCOMPARE(query.recNo(), 1);
    }

    void closeAndNewStatementEmptyTheList() {
        CustomerTable table;
        table.fillNumbered(3);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        QSignalSpy before(&query, &Query::listAboutToReset);
        QSignalSpy resets(&query, &Query::listReset);
        QSignalSpy moves(&query, &Query::currentRowChanged);
        // Giving an open dataset a new statement closes it: the listeners get one reset pair and a
        // move to -1, and the new statement does not run until open().
        query.setSQL(customerlist::kStatusClosed);
        QVERIFY(!query.isOpen());
        QCOMPARE(before.count(), 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), -1);
        query.close();  // already closed: nothing happens
        QCOMPARE(resets.count(), 1);
        query.open();
        query.open();  // already open: nothing happens
        // One reset comes from setSQL and one from the first open(); the repeated close() and
        // open() add none.
        QCOMPARE(resets.count(), 2);
    }

    // Rows on both sides of each page edge, in lists that end just before, on
    // and just after one.
    void pageEdges_data() {
        // 63, 64 and 65 lie around the first edge, 128 and 129 around the second, and 200 ends
        // inside a page.
        QTest::addColumn<int>("records");
        QTest::newRow("63") << 63;
        QTest::newRow("64") << 64;
        QTest::newRow("65") << 65;
        QTest::newRow("128") << 128;
        QTest::newRow("129") << 129;
        QTest::newRow("200") << 200;
    }

    void pageEdges() {
        QFETCH(int, records);
        CustomerTable table;
        table.fillNumbered(records);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        QCOMPARE(openCustomerList(query, customerlist::kAllRecords), records);
        // Starts at the last row and then jumps back to 0, so pages are not simply read in order.
        // The same rows are used for every size: those at or past the end must give empty texts,
        // and the final entry is exactly one past it.
        for (int row : {records - 1, 0, 62, 63, 64, 65, 127, 128, 129, 199, records}) {
            // The highest key is on row 0: with 65 records row 0 is key 65 and row 64 is key 1.
            // Past the end the value is zero or less and is not used.
            const int key = records - row;
            const QString expected = row < records ? QString::number(key) : QString();
            QCOMPARE(query.text(row, 0), expected);
            QCOMPARE(query.text(row, 1), row < records ? QStringLiteral("客户%1").arg(key) : "");
            // setRecNo ignores such a row, so fieldText would answer for the row visited before.
            if (row >= records) continue;
            query.setRecNo(row);
            QCOMPARE(query.fieldText(QStringLiteral("客户名称")),
                     QStringLiteral("客户%1").arg(key));
        }
        query.last();
        QCOMPARE(query.fieldText(QStringLiteral("序号")), QStringLiteral("1"));
        // A column number beyond either end gives an empty text, as a row number does.
        QCOMPARE(query.text(0, query.fieldCount()), QString());
        QCOMPARE(query.text(0, -1), QString());
    }

    // The records vanish after the list was read but before their texts were. Their rows stay in
    // place: the key column is still answered, the other columns are empty, and the neighbouring
    // rows do not shift.
    void recordGoneBeforeItsPageIsRead() {
        CustomerTable table;
        table.fillNumbered(70);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        table.remove(69);  // row 1
        table.remove(1);   // row 69, on the second page
        QCOMPARE(query.recordCount(), 70);
        for (int row : {1, 69}) {
            QCOMPARE(query.text(row, 0), QString::number(70 - row));
            for (int f = 1; f < query.fieldCount(); ++f) QCOMPARE(query.text(row, f), QString());
        }
        QCOMPARE(query.text(0, 1), QStringLiteral("客户70"));
        QCOMPARE(query.text(2, 1), QStringLiteral("客户68"));
    }

    // Texts are read once per page and kept for a few pages only: a change is
    // seen once its page has left the cache (and at every refresh).
    void pagesAreCachedAndEvicted() {
        CustomerTable table;
        // More pages than the cache holds, so that the first one can be pushed out by reading
        // others.
        const int pages = Query::kCachedPages + 2;
        table.fillNumbered(Query::kPageRows * pages);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, QStringLiteral("SELECT * FROM MyTable"));
        QCOMPARE(query.text(0, 1), QStringLiteral("客户1"));
        table.connection.execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '新' WHERE 序号 = 1"));
        // Still the old text, because the first page was cached by the read before the update.
        QCOMPARE(query.text(0, 1), QStringLiteral("客户1"));
        // Reads as many further pages as the cache can hold, which leaves no room for page 0. Rows
        // count from 0 and keys from 1, so the first row of a page has the key page * kPageRows +
        // 1.
        for (int page = 1; page <= Query::kCachedPages; ++page)
            QCOMPARE(query.text(page * Query::kPageRows, 0),
                     QString::number(page * Query::kPageRows + 1));
        QCOMPARE(query.text(0, 1), QStringLiteral("新"));
        table.connection.execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '再' WHERE 序号 = 1"));
        // Page 0 has just been read again and is cached, so the newest text can only appear if the
        // refresh discards cached pages.
        query.refresh();
        QCOMPARE(query.text(0, 1), QStringLiteral("再"));
    }

    void listHoldsOnlyKeys() {
        CustomerTable table;
        table.fillNumbered(1000);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(query, customerlist::kAllRecords);
        QVERIFY(query.listsByKeys());
        // Eight bytes for each of the 1000 keys plus 64 of slack, 8064 in all; keeping texts for
        // every row would exceed it.
        QVERIFY2(query.listBytes() <= qint64(sizeof(qint64)) * 1000 + 64,
                 qPrintable(QString::number(query.listBytes())));
    }

    // A statement that cannot be listed by keys is run as given.
    void otherStatementsRunAsGiven() {
        // The statement picks its own columns, puts the key second and sorts by name, so the list
        // cannot be built from keys. Rows, parameters and restoring the position must work all the
        // same.
        CustomerTable table;
        table.fillNumbered(5);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        const QString sql = QStringLiteral(
            "SELECT 客户名称, 序号 FROM MyTable WHERE 序号 <> ? ORDER BY 客户名称 desc");
        QCOMPARE(openCustomerList(query, sql, {QStringLiteral("2")}), 4);
        QVERIFY(!query.listsByKeys());
        QCOMPARE(query.fieldCount(), 2);
        QCOMPARE(test::listedRows(query), table.plainRows(sql, {QStringLiteral("2")}));
        QVERIFY(query.listBytes() > 0);
        // The order is 客户5, 客户4, 客户3, 客户1. After record 5 is deleted, the refresh has to follow
        // 客户4 from row 1 to row 0 and not stay on the row number.
        query.setRecNo(1);  // 客户4
        table.remove(5);
        query.refresh();
        QCOMPARE(query.fieldText(QStringLiteral("客户名称")), QStringLiteral("客户4"));
        QCOMPARE(query.recNo(), 0);
    }
};

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
