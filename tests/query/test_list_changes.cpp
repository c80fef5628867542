// Changes of one record put into the list without running its statement, and
// listings read a slice at a time: each must give exactly what running the
// statement whole gives (rows, order, count, current row).
#include <QSignalSpy>
#include <QTest>

#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerList.h"
#include "CustomerTable.h"
#include "Error.h"
#include "Query.h"

using namespace corvane;
using corvane::test::Customer;
using corvane::test::CustomerTable;

namespace {

struct Listing {
    const char* name;
    QString sql;
    QStringList values;
};

const QString kSearchText = QStringLiteral("甲");

QList<Listing> fiveListings() {
    return {
        {"all", customerlist::kAllRecords, {}},
        {"跟进中", customerlist::kStatusFollowingUp, {}},
        {"未成交", customerlist::kStatusNotClosed, {}},
        {"已成交", customerlist::kStatusClosed, {}},
        {"search", customerlist::kSearch, customerlist::searchValues(kSearchText)},
    };
}

Customer customer(const QString& name, const QString& linkman, const QString& contact,
                  const QString& type) {
    Customer c;
    c.name = name;
    c.linkman = linkman;
    c.contact = contact;
    c.type = type;
    return c;
}

// Twelve records across the listings; 甲 is found by name (1, 5), by contact
// person (6) and by contact details (7).
const QList<Customer> kRecords = {
    customer("甲", "张三", "111", "跟进中"),   customer("乙", "李四", "222", "未成交"),
    customer("丙", "张三", "333", "已成交"),   customer("丁", "王五", "444", "跟进中"),
    customer("甲", "赵六", "555", "客户类型"), customer("戊", "甲", "666", "跟进中"),
    customer("己", "钱七", "甲", "未成交"),    customer("庚", "孙八", "888", "跟进中"),
    customer("辛", "周九", "999", "已成交"),   customer("壬", "吴十", "000", "未成交"),
    customer("癸", "郑一", "121", " 跟进中"),  customer("子", "冯二", "131", "跟进中"),
};

// One change command as the window runs it: the statement as it stands.
struct ChangeCase {
    const char* name;
    Query::Change change;
    QString keyText;  // update and deletion
    Customer values;  // insert and update
};

QList<ChangeCase> changeCases() {
    using C = Query::Change;
    return {
        {"insert 甲 跟进中", C::Insert, {}, customer("甲", "新", "1", "跟进中")},
        {"insert 已成交", C::Insert, {}, customer("新", "新", "2", "已成交")},
        {"insert matching nothing", C::Insert, {}, customer("新", "新", "3", "x")},
        {"update 4 renamed, same status", C::Update, "4", customer("甲", "王五", "444", "跟进中")},
        {"update 4 to 未成交", C::Update, "4", customer("丁", "王五", "444", "未成交")},
        {"update 2 to 跟进中", C::Update, "2", customer("乙", "李四", "222", "跟进中")},
        {"update 5 leaves the search", C::Update, "5", customer("乙", "赵六", "555", "客户类型")},
        {"update 3, same texts", C::Update, "3", customer("丙", "张三", "333", "已成交")},
        {"update 12 (first of all)", C::Update, "12", customer("甲", "冯二", "131", "已成交")},
        {"update 1 (first of statuses)", C::Update, "1", customer("甲", "张三", "111", "已成交")},
        {"update key with a leading space", C::Update, " 6", customer("戊", "乙", "666", "跟进中")},
        {"update a missing key", C::Update, "99", customer("甲", "x", "x", "跟进中")},
        {"update an empty key", C::Update, "", customer("甲", "x", "x", "跟进中")},
        {"delete 1", C::Delete, "1", {}},
        {"delete 12", C::Delete, "12", {}},
        {"delete 4", C::Delete, "4", {}},
        {"delete 6", C::Delete, "6", {}},
        {"delete 11 (no status)", C::Delete, "11", {}},
        {"delete a missing key", C::Delete, "99", {}},
    };
}

QStringList insertValues(const Customer& c) { return c.values(); }

QStringList updateValues(const Customer& c, const QString& keyText) {
    const QStringList v = c.values();  // in the table's column order
    return {v[3], v[0], v[1], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[2], keyText};
}

void runChange(Connection& connection, const ChangeCase& c) {
    switch (c.change) {
        case Query::Change::Insert:
            connection.execSQL(customerchanges::kInsert, insertValues(c.values));
            break;
        case Query::Change::Update:
            connection.execSQL(customerchanges::kUpdate, updateValues(c.values, c.keyText));
            break;
        case Query::Change::Delete:
            connection.execSQL(customerchanges::kDeleteOnePrefix + c.keyText);
            break;
    }
}

// What the grid shows of a list: every row's texts, the count and the
// current row (reading every row also reads any keys not yet read).
struct Shown {
    QList<QStringList> rows;
    int count;
    int current;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Query& query) {
    return {test::listedRows(query), query.recordCount(), query.recNo()};
}

char* toString(const Shown& s) {
    QStringList keys;
    for (const QStringList& row : s.rows) keys << row.value(0);
    return qstrdup(QStringLiteral("count %1, current %2, keys %3")
                       .arg(s.count)
                       .arg(s.current)
                       .arg(keys.join(u','))
                       .toUtf8()
                       .constData());
}

}  // namespace

class TestListChanges : public QObject {
    Q_OBJECT

    std::unique_ptr<CustomerTable> table_;

private slots:
    void initTestCase() {
        table_ = std::make_unique<CustomerTable>(true);
        for (const Customer& c : kRecords) table_->insert(c);
    }

    // Every change of the table against every listing, with the current row
    // on the first row, on the changed record and on the last row, and with
    // the list read whole or only its first keys: the change put in place
    // gives what the refresh gives.
    void changeEqualsRefresh_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("changeIndex");
        QTest::addColumn<QString>("currentRow");
        QTest::addColumn<bool>("slices");
        const QList<ChangeCase> changes = changeCases();
        for (const Listing& listing : fiveListings()) {
            for (int i = 0; i < changes.size(); ++i) {
                for (const char* current : {"first", "changed", "last"}) {
                    for (bool slices : {false, true}) {
                        QTest::addRow("%s, %s, current %s%s", listing.name, changes[i].name,
                                      current, slices ? ", in slices" : "")
                            << listing.sql << listing.values << i << QString::fromLatin1(current)
                            << slices;
                    }
                }
            }
        }
    }

    void changeEqualsRefresh() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QFETCH(int, changeIndex);
        QFETCH(QString, currentRow);
        QFETCH(bool, slices);
        const ChangeCase change = changeCases().at(changeIndex);
        Connection& connection = table_->connection;
        // Each case leaves the table as it found it.
        connection.execSQL(QStringLiteral("BEGIN"));
        const struct Rollback {
            Connection& connection;
            ~Rollback() { connection.execSQL(QStringLiteral("ROLLBACK")); }
        } rollback{connection};
        Query changed(QStringLiteral("FDQuery1"), &connection);
        Query refreshed(QStringLiteral("FDQuery1"), &connection);
        if (slices) changed.setKeyBatches(2, 3);
        openCustomerList(changed, sql, values);
        openCustomerList(refreshed, sql, values);

        int row = 0;
        if (currentRow == QLatin1String("last")) row = refreshed.recordCount() - 1;
        if (currentRow == QLatin1String("changed")) {
            const QList<qint64> keys = test::listedKeys(refreshed);
            row = std::max<int>(0, keys.indexOf(change.keyText.trimmed().toLongLong()));
        }
        if (slices) QVERIFY(!changed.keysComplete() || changed.recordCount() <= 2);
        changed.setRecNo(row);
        refreshed.setRecNo(row);

        const Query::ChangeNote note = changed.noteChange(change.change, change.keyText);
        runChange(connection, change);
        QSignalSpy resets(&changed, &Query::listReset);
        QVERIFY(changed.applyChange(note));
        refreshed.refresh();
        const Shown expected = shown(refreshed);
        QCOMPARE(shown(changed), expected);
        // The grid hears of it once; a statement that named no record changed
        // nothing it shows.
        QCOMPARE(resets.count(), note.key || change.change == Query::Change::Insert ? 1 : 0);
    }

    // When anything but the noted change reached the file, the list runs its
    // statement again.
    void otherWritesMakeItRefresh_data() {
        QTest::addColumn<int>("writer");  // 0: another connection, 1: this one, unnoted
        QTest::newRow("another connection wrote") << 0;
        QTest::newRow("this connection wrote without a note") << 1;
    }

    void otherWritesMakeItRefresh() {
        QFETCH(int, writer);
        CustomerTable table(true);
        table.fillNumbered(6);
        Connection other;
        other.setConnectionString(schema::connectionString(table.dir.databaseFile()));
        other.addParam(schema::passwordParam(QStringLiteral("807392")));
        Query changed(QStringLiteral("FDQuery1"), &table.connection);
        Query refreshed(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(changed, customerlist::kAllRecords);
        openCustomerList(refreshed, customerlist::kAllRecords);
        changed.setRecNo(2);
        refreshed.setRecNo(2);

        // The record of row 0 goes behind the list's back, then one is added
        // with a note.
        Connection& writes = writer == 0 ? other : table.connection;
        if (writer == 1) {
            const Query::ChangeNote stale = changed.noteChange(Query::Change::Delete, "6");
            writes.execSQL(customerchanges::kDeleteOnePrefix + "6");
            QVERIFY(changed.applyChange(stale));
            refreshed.refresh();
            writes.execSQL(customerchanges::kDeleteOnePrefix + "5");
        } else {
            writes.execSQL(customerchanges::kDeleteOnePrefix + "6");
        }
        const Query::ChangeNote note = changed.noteChange(Query::Change::Insert);
        table.insert(Customer());
        QVERIFY(!changed.applyChange(note));
        refreshed.refresh();
        QCOMPARE(shown(changed), shown(refreshed));
    }

    void failedStatementLeavesTheList() {
        CustomerTable table(true);
        table.fillNumbered(3);
        Query list(QStringLiteral("FDQuery1"), &table.connection);
        openCustomerList(list, customerlist::kAllRecords);
        list.setRecNo(1);
        const Shown before = shown(list);
        QSignalSpy resets(&list, &Query::listReset);
        const Query::ChangeNote note = list.noteChange(Query::Change::Delete, QString());
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 table.connection.execSQL(customerchanges::kDeleteOnePrefix));
        QCOMPARE(shown(list), before);
        QCOMPARE(resets.count(), 0);
        // The next change still goes in place.
        const Query::ChangeNote next = list.noteChange(Query::Change::Insert);
        table.insert(Customer());
        QVERIFY(list.applyChange(next));
        QCOMPARE(test::listedKeys(list), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(list.recNo(), 2);
        Q_UNUSED(note);
    }

    void closedListRefusesTheChange() {
        CustomerTable table(true);
        Query list(QStringLiteral("FDQuery1"), &table.connection);
        const Query::ChangeNote note = list.noteChange(Query::Change::Insert);
        table.insert(Customer());
        try {
            list.applyChange(note);
            QFAIL("no error");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("FDQuery1: Cannot perform this operation on a closed dataset"));
        }
    }

    // A listing read in slices shows the same rows in the same order, the same
    // count at once, and goes anywhere (last row, back to the first).
    void slicesListTheSameRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("slice");
        for (const Listing& listing : fiveListings()) {
            for (const auto& [head, slice] : {std::pair{1, 1}, {2, 3}, {5, 64}}) {
                QTest::addRow("%s, head %d, slices of %d", listing.name, head, slice)
                    << listing.sql << listing.values << head << slice;
            }
        }
    }

    void slicesListTheSameRows() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QFETCH(int, head);
        QFETCH(int, slice);
        Query whole(QStringLiteral("FDQuery1"), &table_->connection);
        Query sliced(QStringLiteral("FDQuery1"), &table_->connection);
        sliced.setKeyBatches(head, slice);
        const int count = openCustomerList(whole, sql, values);
        QCOMPARE(openCustomerList(sliced, sql, values), count);
        QCOMPARE(sliced.recNo(), whole.recNo());
        sliced.last();
        whole.last();
        QCOMPARE(sliced.fieldText(QStringLiteral("序号")), whole.fieldText(QStringLiteral("序号")));
        sliced.first();
        whole.first();
        QCOMPARE(shown(sliced), shown(whole));
    }

    // The keys not read at opening are read from the event loop.
    void slicesFillFromTheEventLoop() {
        CustomerTable table(true);
        table.fillNumbered(50);
        Query list(QStringLiteral("FDQuery1"), &table.connection);
        list.setKeyBatches(4, 8);
        QCOMPARE(openCustomerList(list, customerlist::kAllRecords), 50);
        QVERIFY(!list.keysComplete());
        QSignalSpy resets(&list, &Query::listReset);
        QTRY_VERIFY(list.keysComplete());
        QCOMPARE(resets.count(), 0);  // nothing the grid shows changed
        QCOMPARE(list.text(49, 1), QStringLiteral("客户1"));
    }

    // A refresh finds the current record however far down it is, and keeps the
    // row number when the record is gone.
    void refreshInSlicesKeepsTheRow() {
        CustomerTable table(true);
        table.fillNumbered(40);
        Query list(QStringLiteral("FDQuery1"), &table.connection);
        list.setKeyBatches(2, 3);
        openCustomerList(list, customerlist::kAllRecords);
        list.setRecNo(30);  // key 10
        table.insert(Customer());
        list.refresh();
        QCOMPARE(list.recNo(), 31);
        QCOMPARE(list.fieldText(QStringLiteral("序号")), QStringLiteral("10"));
        table.remove(10);
        list.refresh();
        QCOMPARE(list.recNo(), 31);
        QCOMPARE(list.fieldText(QStringLiteral("序号")), QStringLiteral("9"));
        QCOMPARE(list.recordCount(), 40);
    }

    // A key view shows its keys in its order, keeps the refresh rules for the
    // current row, and is applied again after changes and refreshes.
    void keyViewReplacesTheOrder() {
        CustomerTable table(true);
        table.fillNumbered(8);
        Query list(QStringLiteral("FDQuery1"), &table.connection);
        list.setKeyBatches(2, 2);
        openCustomerList(list, customerlist::kAllRecords);
        list.setRecNo(3);  // key 5
        // Odd keys, oldest first.
        list.setKeyView([](const Query::Listing& listing) {
            std::vector<qint64> keys;
            for (qint64 key : listing.keys())
                if (key % 2) keys.insert(keys.begin(), key);
            return keys;
        });
        QVERIFY(list.hasKeyView());
        QCOMPARE(test::listedKeys(list), (QList<qint64>{1, 3, 5, 7}));
        QCOMPARE(list.recordCount(), 4);
        QCOMPARE(list.fieldText(QStringLiteral("序号")), QStringLiteral("5"));

        Query::ChangeNote note = list.noteChange(Query::Change::Insert);
        table.insert(Customer());  // key 9
        QVERIFY(list.applyChange(note));
        QCOMPARE(test::listedKeys(list), (QList<qint64>{1, 3, 5, 7, 9}));
        QCOMPARE(list.recNo(), 2);

        note = list.noteChange(Query::Change::Delete, QStringLiteral("5"));
        table.remove(5);
        QVERIFY(list.applyChange(note));
        QCOMPARE(test::listedKeys(list), (QList<qint64>{1, 3, 7, 9}));
        QCOMPARE(list.recNo(), 2);  // same row number: key 7

        list.setKeyView([](const Query::Listing& listing) {
            std::vector<qint64> keys;
            for (qint64 key : {qint64(3), qint64(42), qint64(8)})
                if (listing.contains(key)) keys.push_back(key);
            return keys;
        });
        QCOMPARE(test::listedKeys(list), (QList<qint64>{3, 8}));
        QCOMPARE(list.recNo(), 1);  // key 7 is not shown: row 2 is past the end

        list.setKeyView({});
        QCOMPARE(test::listedKeys(list), (QList<qint64>{9, 8, 7, 6, 4, 3, 2, 1}));
        QCOMPARE(list.fieldText(QStringLiteral("序号")), QStringLiteral("8"));
    }

    // A page the engine cannot read shows blank rows with their 序号, is
    // reported once however many cells ask, and the rest of the list reads on.
    void unreadablePageIsReportedOnce() {
        auto table = std::make_unique<CustomerTable>();
        table->connection.execSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < 400; ++i) {
            Customer c;
            c.name = QStringLiteral("客户%1").arg(i + 1);
            c.remark = QString(200, QChar(u'备'));
            table->insert(c);
        }
        table->connection.execSQL(QStringLiteral("COMMIT"));
        table->createIndexes();  // the index pages come after the table's
        const QString file = table->dir.databaseFile();
        table->connection.close();
        {
            // Damage one page in the first third of the table.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 pages = f.size() / 4096;
            f.seek((pages / 6) * 4096 + 1000);
            f.write(QByteArray(64, '\x5a'));
        }
        Query list(QStringLiteral("FDQuery1"), &table->connection);
        openCustomerList(list, customerlist::kAllRecords);
        QSignalSpy reports(&list, &Query::rowsUnreadable);
        int blankRows = 0;
        for (int row = 0; row < list.recordCount(); ++row) {
            for (int f = 0; f < list.fieldCount(); ++f) list.text(row, f);
            if (list.text(row, 1).isEmpty()) {
                ++blankRows;
                QCOMPARE(list.text(row, 0), QString::number(400 - row));
            }
        }
        QVERIFY(blankRows > 0);
        QVERIFY(blankRows < 400);
        QCOMPARE(reports.count(), 0);  // not from inside a read: through the event loop
        QTRY_COMPARE(reports.count(), 1);
        QVERIFY(!reports.at(0).at(0).toString().isEmpty());
        QTest::qWait(20);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(list.text(0, 1), QStringLiteral("客户400"));
    }
};

QTEST_GUILESS_MAIN(TestListChanges)
#include "test_list_changes.moc"
