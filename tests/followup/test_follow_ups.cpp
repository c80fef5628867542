// The follow-up table: its creation on new and older files, writing, reading
// and deleting entries, and the customers due on a day (only a customer's
// latest entry counts) as the window's customer list reads them.
#include <QMap>
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "FollowUps.h"
#include "Query.h"
#include "TestSupport.h"
#include "TypedDate.h"

using namespace corvane;

namespace {

// Checks the follow-up table and the due table beside it directly on a database file, without any
// window. Each database test builds a Store, which makes a fresh file with the customer tables and
// normally the follow-up ones. It then writes entries through the followups functions, or plain
// SQL in the role of another tool, and reads the result back through the history, the due count
// and the due listing. The due day is handed in as a fixed date, so the results do not depend on
// the clock. The last test needs no file and checks how typed dates are read.
const QString kKey = QStringLiteral("follow-up-key");
// Passed wherever a current day is needed. It also supplies the year for typed dates that have
// none.
const QDate kToday(2026, 12, 14);

// A database in a directory of its own. `dir` is declared before `connection`, and members are
// destroyed in reverse order, so the file is closed before its directory goes.
struct Store {
    test::ScratchDir dir;
    Connection connection;

    // With false the file stays as it was before follow-ups existed, and the test calls
    // ensureTable() itself.
    explicit Store(bool withFollowUps = true) {
        // The order matters: the connection gets its file and key first, then the customer tables
        // are made, then the follow-up ones, whose triggers refer to the customers.
        configureConnection(connection, dir.databaseFile(), kKey);
        createDatabase(connection, QStringLiteral("hash"), kToday);
        if (withFollowUps) followups::ensureTable(connection);
    }

    // Returns the new customer's key, read before another insert on this connection can replace
    // it.
    qint64 addCustomer(const QString& name) {
        connection.execSQL(
            QStringLiteral("INSERT INTO MyTable(客户名称, 类型) VALUES(?, '跟进中')"), {name});
        return connection.lastInsertRowId();
    }

    // The names 今日待跟进 lists, as the grid reads them through the customer
    // list.
    QStringList dueNames() {
        Query list(QStringLiteral("FDQuery1"), &connection);
        // The SQL and its values come as a pair from followups, so a change to the listing's
        // parameters needs no change here.
        list.setSQL(followups::kDueListing, followups::dueValues(kToday));
        list.open();
        QStringList listed;
        for (int row = 0; row < list.recordCount(); ++row) {
            // Record numbers start at 0. fieldText() reads the current record, so each row is made
            // current first.
            list.setRecNo(row);
            listed << list.fieldText(QStringLiteral("客户名称"));
        }
        // The marker is added as one more name, so a missing or additional column fails the
        // comparison even where no customer is due, and says why.
        if (list.fieldCount() != 12) listed << QStringLiteral("<not every column>");
        return listed;
    }

    // Gives the first column of each row as text; queries that need more join their columns in the
    // SQL.
    QStringList column(const QString& sql) {
        QStringList texts;
        Statement s(connection, sql);
        while (s.step()) texts << s.text(0);
        return texts;
    }
};

}  // namespace

class TestFollowUps : public QObject {
    Q_OBJECT

private slots:
    void tableOnNewAndOlderFiles_data() {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("new file") << false;
        QTest::newRow("file without follow-ups") << true;
    }
    void tableOnNewAndOlderFiles() {
        QFETCH(bool, olderFile);
        Store store(!olderFile);
        const qint64 customer = store.addCustomer(QStringLiteral("老客户"));
        if (olderFile) {
            // Makes sure that the file really starts without the table, since otherwise the older
            // case would test the same thing as the new one.
            QVERIFY(store
                        .column(QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                               "name = 'MyTable_FollowUp'"))
                        .isEmpty());
            followups::ensureTable(store.connection);
        }
        // Again at every later log-in: nothing changes, nothing fails.
        followups::add(store.connection, customer, QStringLiteral("电话"), QStringLiteral("x"), {});
        // The entry is written before this second call, so a call that made the table anew would
        // lose it, and the history below would be empty.
        followups::ensureTable(store.connection);

        QStringList columns;  // name, type, NOT NULL, primary key
        // table_info gives name, type, NOT NULL flag and place in the primary key in columns 1, 2,
        // 3 and 5; column 4, the default value, is left out.
        Statement info(store.connection, QStringLiteral("PRAGMA table_info(MyTable_FollowUp)"));
        while (info.step())
            columns << QStringList{info.text(1), info.text(2), info.text(3), info.text(5)}.join(
                u' ');
        QCOMPARE(columns, QStringList({"序号 integer 0 1", "客户序号 integer 1 0",
                                       "跟进时间 varchar(20) 0 0", "方式 varchar(20) 0 0",
                                       "内容 text 0 0", "下次跟进 varchar(10) 0 0"}));
        // The integer primary key is SQLite's own row id and has no index, so just the one on the
        // customer is listed.
        QCOMPARE(store.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                             "AND tbl_name = 'MyTable_FollowUp' ORDER BY name")),
                 QStringList({"MyTable_FollowUp_客户序号"}));
        // No type is asked for, so the table and its index both appear. Triggers are listed under
        // the table they watch, which is why those that fill this one are not among the names.
        QCOMPARE(store.column(QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = "
                                             "'MyTable_FollowUpDue' ORDER BY name")),
                 QStringList({"MyTable_FollowUpDue", "MyTable_FollowUpDue_下次跟进"}));
        QCOMPARE(followups::history(store.connection, customer).size(), 1);
        QCOMPARE(store.column(QStringLiteral("SELECT 客户名称 FROM MyTable")),
                 QStringList{"老客户"});
    }

    void addReadAndDelete() {
        Store store;
        const qint64 a = store.addCustomer(QStringLiteral("甲"));
        const qint64 b = store.addCustomer(QStringLiteral("乙"));
        // Single-digit hour, minute and second, so missing zeros in the stored time would show.
        const QDateTime at(kToday, QTime(9, 5, 7));
        const qint64 first = followups::add(store.connection, a, QStringLiteral("电话"),
                                            QStringLiteral("问价格"), kToday.addDays(1), at);
        // Two things are tried at once: a text with a line break, and no next date. 3600 seconds
        // after 09:05:07 is 10:05:07.
        const qint64 second =
            followups::add(store.connection, a, QStringLiteral("拜访"),
                           QStringLiteral("第一行\n第二行"), QDate(), at.addSecs(3600));
        // An entry of another customer at the same time, which must not turn up in the history of
        // the first.
        followups::add(store.connection, b, QStringLiteral("微信"), QStringLiteral("乙的"), {}, at);
        QVERIFY(second > first);

        // Newest first, every field as written; no date is stored as "".
        const QList<followups::Entry> history = followups::history(store.connection, a);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].key, second);
        QCOMPARE(history[0].time, QStringLiteral("2026-12-14 10:05:07"));
        QCOMPARE(history[0].way, QStringLiteral("拜访"));
        QCOMPARE(history[0].text, QStringLiteral("第一行\n第二行"));
        QCOMPARE(history[0].nextDate, QString());
        QCOMPARE(history[1].time, QStringLiteral("2026-12-14 09:05:07"));
        QCOMPARE(history[1].nextDate, QStringLiteral("2026-12-15"));
        // typeof() shows that the key is stored as a number and not as text. Joining with NULL
        // would make the whole value NULL, so "integer|" proves that a missing date is an empty
        // string.
        QCOMPARE(store.column(QStringLiteral("SELECT typeof(客户序号) || '|' || 下次跟进 FROM "
                                             "MyTable_FollowUp ORDER BY 序号")),
                 QStringList({"integer|2026-12-15", "integer|", "integer|"}));

        QVERIFY(followups::remove(store.connection, first));
        // remove() tells whether there was an entry to delete, so a second call with the same key
        // answers false and does no harm.
        QVERIFY(!followups::remove(store.connection, first));
        QCOMPARE(followups::history(store.connection, a).size(), 1);

        QCOMPARE(followups::history(store.connection, b).size(), 1);
    }

    // Each entry is "<customer>:<days from today>" or "<customer>:" for none,
    // written in this order (the last of a customer is its latest).
    void dueList_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("due");
        QTest::newRow("today") << QStringList{"甲:0"} << QStringList{"甲"};
        QTest::newRow("overdue, most overdue first")
            << QStringList{"甲:-1", "乙:-30", "丙:-2"} << QStringList{"乙", "丙", "甲"};
        QTest::newRow("future") << QStringList{"甲:1"} << QStringList{};
        QTest::newRow("no date") << QStringList{"甲:"} << QStringList{};
        // The entry three days back would be due, but the later one plans two days ahead and is
        // the one that counts.
        QTest::newRow("due, then a later plan") << QStringList{"甲:-3", "甲:2"} << QStringList{};
        QTest::newRow("a plan, then due") << QStringList{"甲:5", "甲:-1"} << QStringList{"甲"};
        QTest::newRow("due, then no date") << QStringList{"甲:-2", "甲:"} << QStringList{};
        // The latest entries are 甲 0, 乙 -4, 丙 3, 丁 none and 戊 -1. Those up to today, sorted by
        // date, give 乙, 戊, 甲. If the first entries counted, 戊 with -9 would lead.
        QTest::newRow("several customers")
            << QStringList{"甲:0", "乙:-2", "丙:3", "丁:", "戊:-9", "戊:-1", "乙:-4"}
            << QStringList{"乙", "戊", "甲"};
        QTest::newRow("same day: by the order written")
            << QStringList{"丙:0", "甲:0", "乙:-1", "丁:-1"} << QStringList{"乙", "丁", "丙", "甲"};
        // Within one day the place is that of the latest entry: the third entry moves 甲 behind 乙,
        // although 甲 was also written first.
        QTest::newRow("same day, planned again later")
            << QStringList{"甲:0", "乙:0", "甲:0"} << QStringList{"乙", "甲"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    // Turns the short notation into entries and checks the listing and the count against the same
    // expectation, since they are two separate calls that must agree.
    void dueList() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, due);
        Store store;
        QMap<QString, qint64> keys;
        // All five customers exist in each case, so those without an entry must be left out as
        // well.
        for (const char* name : {"甲", "乙", "丙", "丁", "戊"})
            keys[QString::fromUtf8(name)] = store.addCustomer(QString::fromUtf8(name));
        for (const QString& entry : entries) {
            // The part from the first colon on: "乙:-30" gives -30, and "甲:" gives an empty text,
            // which means no date and must not be read as 0, today.
            const QString days = entry.section(u':', 1);
            followups::add(store.connection, keys[entry.section(u':', 0, 0)],
                           QStringLiteral("电话"), entry,
                           days.isEmpty() ? QDate() : kToday.addDays(days.toInt()));
        }

        QCOMPARE(store.dueNames(), due);
        QCOMPARE(followups::dueCount(store.connection, kToday), due.size());
    }

    // While the list is shown, a customer on it is deleted and another one
    // becomes due: the list after each change is the list read afresh, and
    // the current customer stays current.
    void shownListFollowsChanges() {
        // The list is opened once and then kept up to date by notes, never opened again. The note
        // is taken before the statement runs and applied after it.
        Store store;
        Connection& c = store.connection;
        const qint64 a = store.addCustomer(QStringLiteral("甲"));
        const qint64 b = store.addCustomer(QStringLiteral("乙"));
        const qint64 d = store.addCustomer(QStringLiteral("丙"));
        followups::add(c, a, QStringLiteral("电话"), QStringLiteral("x"), kToday.addDays(-2));
        followups::add(c, b, QStringLiteral("电话"), QStringLiteral("x"), kToday.addDays(-1));
        Query list(QStringLiteral("FDQuery1"), &c);
        list.setSQL(followups::kDueListing, followups::dueValues(kToday));
        list.open();
        // 甲 is two days overdue and 乙 one, so record 1 is 乙, the customer that must stay current.
        list.setRecNo(1);
        QCOMPARE(list.fieldText(QStringLiteral("客户名称")), QStringLiteral("乙"));

        // Taken while 甲 is still in the table, so the list can note its state before the row
        // disappears.
        Query::ChangeNote note = list.noteChange(Query::Change::Delete, QString::number(a));
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号=") + QString::number(a));
        list.applyChange(note);
        // This changes the follow-up tables alone. The list learns of it through the note on the
        // customer below, even though the column updated there has nothing to do with dates.
        followups::add(c, d, QStringLiteral("电话"), QStringLiteral("x"), kToday.addDays(-5));
        note = list.noteChange(Query::Change::Update, QString::number(d));
        c.execSQL(QStringLiteral("UPDATE MyTable SET 备注 = '已联系' WHERE 序号 = ?"),
                  {QString::number(d)});
        list.applyChange(note);

        QStringList listed;
        // text() takes the row as an argument and so leaves the current record where it is, which
        // the last check relies on. Column 1 is 客户名称.
        for (int row = 0; row < list.recordCount(); ++row) listed << list.text(row, 1);
        QCOMPARE(listed, (QStringList{"丙", "乙"}));
        // 乙 was in row 1, moved to row 0 when 甲 went, and is in row 1 again behind 丙: the current
        // record follows the customer, not the row number.
        QCOMPARE(list.fieldText(QStringLiteral("客户名称")), QStringLiteral("乙"));
    }

    // The due table follows every change of the entries, whoever makes it, and
    // a file whose entries were written before it existed gets it filled.
    void dueTableFollowsEveryChange() {
        Store store;
        Connection& c = store.connection;
        const qint64 a = store.addCustomer(QStringLiteral("甲"));
        const qint64 b = store.addCustomer(QStringLiteral("乙"));
        const qint64 aDue =
            followups::add(c, a, QStringLiteral("电话"), QStringLiteral("1"), kToday.addDays(-1));
        const qint64 aLater = followups::add(c, a, QStringLiteral("电话"), QStringLiteral("2"), {});
        followups::add(c, b, QStringLiteral("电话"), QStringLiteral("3"), kToday);
        QCOMPARE(followups::dueCount(c, kToday), 1);  // 甲's latest plans nothing

        // Deleting the latest entry brings the one before it back into force: 甲 is due since
        // yesterday, and with 乙 that makes two.
        followups::remove(c, aLater);  // the dated entry is 甲's latest again
        QCOMPARE(followups::dueCount(c, kToday), 2);
        // Another tool changes a date, or moves an entry to another customer.
        c.execSQL(
            QStringLiteral("UPDATE MyTable_FollowUp SET 下次跟进 = '2099-01-01' WHERE 序号 = ?"),
            {QString::number(aDue)});
        QCOMPARE(followups::dueCount(c, kToday), 1);
        // 甲 has no entry left after this. 乙 gets the one for 2099, but its own has the higher key
        // and remains the latest, so the count is still 1.
        c.execSQL(QStringLiteral("UPDATE MyTable_FollowUp SET 客户序号 = ? WHERE 序号 = ?"),
                  {QString::number(b), QString::number(aDue)});
        QCOMPARE(followups::dueCount(c, kToday), 1);  // 乙's own entry stays its latest

        // A file from before the due table: its entries, its index on the dates.
        for (const char* sql :
             {"DROP TRIGGER MyTable_FollowUp_due_insert",
              "DROP TRIGGER MyTable_FollowUp_due_delete",
              "DROP TRIGGER MyTable_FollowUp_due_update",
              "DROP TRIGGER MyTable_FollowUp_due_customer_gone", "DROP TABLE MyTable_FollowUpDue",
              "CREATE INDEX MyTable_FollowUp_下次跟进 ON MyTable_FollowUp(下次跟进, 客户序号)"})
            c.execSQL(QString::fromUtf8(sql));
        // No trigger is there to record this entry, so it can be counted later only if
        // ensureTable() reads the existing entries.
        followups::add(c, a, QStringLiteral("电话"), QStringLiteral("4"), kToday.addDays(-5));
        followups::ensureTable(c);
        // Filled from the latest entry of each customer: 甲 five days overdue, 乙 due today.
        QCOMPARE(followups::dueCount(c, kToday), 2);
        // The index on the dates is removed along with the upgrade, and just the one on the
        // customer remains.
        QCOMPARE(store.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                             "AND tbl_name = 'MyTable_FollowUp'")),
                 QStringList{"MyTable_FollowUp_客户序号"});
        // Shows that the triggers are back too: the new plan, three days ahead, takes 甲 off the
        // list without another ensureTable().
        followups::add(c, a, QStringLiteral("电话"), QStringLiteral("5"), kToday.addDays(3));
        QCOMPARE(followups::dueCount(c, kToday), 1);
    }

    // A record removed by another tool leaves its entries behind: not counted,
    // also in a file whose due table predates the trigger that keeps it so.
    void deletedCustomerIsNotDue() {
        Store store;
        Connection& c = store.connection;
        const qint64 gone = store.addCustomer(QStringLiteral("已删"));
        const qint64 kept = store.addCustomer(QStringLiteral("还在"));
        const qint64 later = store.addCustomer(QStringLiteral("后删"));
        for (qint64 customer : {gone, kept, later})
            followups::add(c, customer, QStringLiteral("电话"), QStringLiteral("x"), kToday);
        // The customer's record alone is deleted, as another tool would do it; the trigger on the
        // customers has to take it out of the due table.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号=") + QString::number(gone));
        QCOMPARE(followups::dueCount(c, kToday), 2);
        QCOMPARE(store.dueNames(), (QStringList{"还在", "后删"}));

        // Without this trigger the next deletion leaves 后删 in the due table, the state that
        // ensureTable() must then put right.
        c.execSQL(QStringLiteral("DROP TRIGGER MyTable_FollowUp_due_customer_gone"));
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号=") + QString::number(later));
        followups::ensureTable(c);
        // The count and the listing are checked separately, since a leftover row could distort one
        // and not the other.
        QCOMPARE(followups::dueCount(c, kToday), 1);
        QCOMPARE(store.dueNames(), QStringList{"还在"});
    }

    // Dates as owners type them; texts that are no date are refused rather
    // than read as some other day.
    void datesAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const QDate d(2026, 12, 10);
        QTest::newRow("dashes") << "2026-12-10" << d;
        QTest::newRow("slashes") << "2026/12/10" << d;
        QTest::newRow("dots") << "2026.12.10" << d;
        QTest::newRow("digits only") << "20261210" << d;
        QTest::newRow("one-digit month and day") << "2027-3-5" << QDate(2027, 3, 5);
        QTest::newRow("blanks around") << "  2026-12-10 " << d;
        // Without a year the date falls in the year of the day passed in, here 2026, even if that
        // day is already over.
        QTest::newRow("month and day") << "12-10" << d;
        QTest::newRow("month/day") << "3/5" << QDate(2026, 3, 5);
        QTest::newRow("month.day") << "12.10" << d;
        QTest::newRow("Chinese") << "2026年12月10日" << d;
        QTest::newRow("Chinese month and day") << "12月10号" << d;
        QTest::newRow("full-width") << "２０２６－１２－１０" << d;
        // 2028 is a leap year. Together with the refused 30 February this checks that the day is
        // tested against the real length of the month.
        QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);
        // Not dates.
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("words") << "下周" << QDate();
        QTest::newRow("no such day") << "2026-02-30" << QDate();
        QTest::newRow("no such month") << "2026-13-01" << QDate();
        // The same separator has to stand in both places.
        QTest::newRow("mixed separators") << "2026-12/10" << QDate();
        QTest::newRow("two-digit year") << "26-12-10" << QDate();
        // Seven digits could be read as 21 January or as 1 December, so digits alone are taken
        // only as a full eight.
        QTest::newRow("seven digits") << "2026121" << QDate();
        QTest::newRow("month alone") << "12" << QDate();
        // The whole text has to be a date; one followed by other words is refused, not cut short.
        QTest::newRow("date and more") << "2026-12-10 下午" << QDate();
    }
    void datesAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // A refusal is an invalid QDate, which equals the QDate() in the rows above.
        QCOMPARE(typedDate(typed, kToday), date);
    }
};

QTEST_GUILESS_MAIN(TestFollowUps)
#include "test_follow_ups.moc"
