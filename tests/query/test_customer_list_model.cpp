// The grid's model of the customer list and the binding that keeps the grid's
// current row and the list's current row as one.
#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "CustomerList.h"
#include "CustomerListModel.h"
#include "CustomerTable.h"
#include "Query.h"

using namespace corvane;
using corvane::test::Customer;
using corvane::test::CustomerTable;

namespace {

// SQLite calls this for each traced event. The second argument is the context pointer given to
// sqlite3_trace_v2, here the address of the test's int.
int countStatement(unsigned, void* counter, void*, void*) {
    ++*static_cast<int*>(counter);
    return 0;
}

}  // namespace

// Each test builds its own table, query and model, so no state passes from one to the next. The
// model is attached before the list is opened, so it has to follow the query from closed to open
// by itself.
class TestCustomerListModel : public QObject {
    Q_OBJECT

private slots:
    // Walks the model through open, last row, refresh after a removal, empty, closed and open
    // again, while the tester checks its signals and indexes. 70 records are more than one page of
    // 64 rows. The list runs newest first, so last() stands on key 1, and removing that record
    // makes the refresh lose its current row.
    void passesTheModelTesterThroughEveryState() {
        CustomerTable table;
        table.fillNumbered(70);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        openCustomerList(query, customerlist::kAllRecords);
        query.last();
        table.remove(1);
        query.refresh();
        openCustomerList(query, customerlist::kStatusClosed);  // empty
        query.close();
        openCustomerList(query, customerlist::kAllRecords);
        QCOMPARE(model.rowCount(), 69);
    }

    // The row and column counts never drop to zero: a closed list with 3 records in the table
    // still gives 1 by 1, and an open list without records gives 1 by 12.
    void shape_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("closed: one blank cell") << 3 << false << 1 << 1;
        QTest::newRow("open, empty: one blank row") << 0 << true << 1 << 12;
        QTest::newRow("open") << 3 << true << 3 << 12;
    }

    void shape() {
        QFETCH(int, records);
        QFETCH(bool, open);
        QFETCH(int, rows);
        QFETCH(int, columns);
        CustomerTable table;
        table.fillNumbered(records);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        if (open) openCustomerList(query, customerlist::kAllRecords);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.columnCount(), columns);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(),
                 open ? QStringLiteral("序号") : QString());
        // When closed, columns - 1 is 0, so this asks for the same blank header again.
        QCOMPARE(model.headerData(columns - 1, Qt::Horizontal).toString(),
                 open ? QStringLiteral("备注") : QString());
        // Newest first, the top row holds the highest key: with 3 records its text is "3". The
        // blank row of an empty or closed list gives an empty text.
        QCOMPARE(model.data(model.index(0, 0)).toString(),
                 records && open ? QString::number(records) : QString());
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(),
                 records && open ? CustomerListModel::kCurrentRowMark : QString());
        // Clickable, never editable.
        const Qt::ItemFlags flags = model.flags(model.index(0, 0));
        QVERIFY(flags & Qt::ItemIsSelectable);
        QVERIFY(flags & Qt::ItemIsEnabled);
        QVERIFY(!(flags & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    }

    void rowHeaderMarksTheCurrentRow() {
        CustomerTable table;
        table.fillNumbered(3);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        openCustomerList(query, customerlist::kAllRecords);
        // Attached after opening, so only the header changes caused by last() are counted.
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        query.last();
        QCOMPARE(headers.count(), 2);  // the old row and the new one
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), CustomerListModel::kCurrentRowMark);
    }

    // The grid reads a page of rows with one statement, never one per cell.
    void cellsAreReadAPageAtATime() {
        CustomerTable table;
        table.fillNumbered(100);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        openCustomerList(query, customerlist::kAllRecords);
        int statements = 0;
        // Installed after opening, so the statements that open the list are not counted.
        sqlite3_trace_v2(table.connection.handle(), SQLITE_TRACE_STMT, countStatement, &statements);
        // The second pass starts at row 0 after row 99 was read, so both pages must still be held
        // for the count to stay at 2 over 2400 cell reads.
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
        // An empty mask ends the tracing. The counter is destroyed before the table and its
        // connection, so a callback left in place could write to a dead local.
        sqlite3_trace_v2(table.connection.handle(), 0, nullptr, nullptr);
        QCOMPARE(statements, 2);  // rows 0-63 and 64-99
        QCOMPARE(model.data(model.index(99, 1)).toString(), QStringLiteral("客户1"));
    }

    void gridAndListMoveTogether() {
        CustomerTable table;
        table.fillNumbered(5);
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        QTableView grid;
        // setModel gives the view a new selection model, so it comes before the binding.
        grid.setModel(&model);
        bindGridToQuery(&grid, &query);
        grid.show();

        openCustomerList(query, customerlist::kAllRecords);
        QCOMPARE(grid.currentIndex().row(), 0);

        // The list moves the grid, which keeps its column.
        grid.setCurrentIndex(model.index(0, 3));
        query.next();
        QCOMPARE(grid.currentIndex(), model.index(1, 3));
        query.last();
        QCOMPARE(grid.currentIndex(), model.index(4, 3));

        // The grid moves the list.
        grid.setCurrentIndex(model.index(2, 5));
        // Rows 0 to 4 hold keys 5 to 1, so row 2 is 客户3.
        QCOMPARE(query.recNo(), 2);
        QCOMPARE(query.fieldText(QStringLiteral("客户名称")), QStringLiteral("客户3"));
        QTest::keyClick(grid.viewport(), Qt::Key_Down);
        QCOMPARE(query.recNo(), 3);

        // After a refresh both stand on the restored row, in the same column.
        table.insert(Customer());
        // The new record takes row 0 and pushes the current one, key 2, from row 3 to row 4.
        query.refresh();
        QCOMPARE(query.recNo(), 4);
        QCOMPARE(grid.currentIndex(), model.index(4, 5));
        QCOMPARE(model.headerData(4, Qt::Vertical).toString(), CustomerListModel::kCurrentRowMark);
    }

    void gridClickOnAnEmptyListMovesNothing() {
        CustomerTable table;
        Query query(QStringLiteral("FDQuery1"), &table.connection);
        CustomerListModel model(&query);
        QTableView grid;
        grid.setModel(&model);
        bindGridToQuery(&grid, &query);
        openCustomerList(query, customerlist::kAllRecords);
        // The blank row has a valid index, so the grid can stand on it although no record is
        // behind it; the list must stay at -1.
        grid.setCurrentIndex(model.index(0, 0));
        QCOMPARE(query.recNo(), -1);
        QCOMPARE(query.fieldText(QStringLiteral("序号")), QString());
    }
};

// The grid is a widget, so this test needs the full application object.
QTEST_MAIN(TestCustomerListModel)
#include "test_customer_list_model.moc"
