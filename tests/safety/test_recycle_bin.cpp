// The recycle bin of the customer table: both deletions move records into it,
// with their follow-ups, and they come back from it with their own 序号 or,
// when that is taken, a new one that their follow-ups follow.
#include <QTest>

#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Error.h"
#include "FollowUps.h"
#include "RecycleBin.h"
#include "SafetyFixture.h"
#include "TestSupport.h"
#include "WorkProgress.h"

using namespace corvane;

namespace {

// A query that yields no value reads as an empty string, so a missing row shows up as a failed
// comparison instead of an access to an empty optional.
QString scalar(Connection& c, const QString& sql) {
    return c.execSQLScalar(sql).value_or(QString());
}

// Lists the customers' own 序号, not the bin's 回收序号, with the latest bin record first: deleting 2
// and then 5 gives 5, 2.
QStringList binKeysOfCustomers(Connection& c) {
    QStringList keys;
    Statement s(c, QStringLiteral("SELECT 序号 FROM MyTable_RecycleBin ORDER BY 回收序号 DESC"));
    while (s.step()) keys << s.text(0);
    return keys;
}

// A fixed day keeps the due counts independent of the clock; the same value goes into the entries
// and into `dueCount`.
const QDate kToday(2026, 12, 14);

// Follow-ups as "序号|客户序号|跟进时间|方式|内容|下次跟进", in 序号 order, of
// the live table or of the bin's.
QStringList followUpRows(Connection& c, const QString& table = QStringLiteral("MyTable_FollowUp"),
                         const QString& where = QStringLiteral("1")) {
    QStringList rows;
    // `table` and `where` are spliced into the SQL as they stand, so pass only literals or numbers
    // from the test. The default condition `1` keeps every row. Both tables are read through the
    // same six columns, so live and bin rows can be compared as plain strings.
    Statement s(c, QStringLiteral("SELECT 序号,客户序号,跟进时间,方式,内容,下次跟进 FROM %1 "
                                  "WHERE %2 ORDER BY 序号")
                       .arg(table, where));
    while (s.step()) {
        QStringList texts;
        // The bound 6 must match the number of columns selected above.
        for (int i = 0; i < 6; ++i) texts << s.text(i);
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList binFollowUpRows(Connection& c) {
    return followUpRows(c, QStringLiteral("MyTable_RecycleBin_FollowUp"));
}

// `perCustomer` entries for each given customer, the last one due today.
void addFollowUps(Connection& c, const QList<qint64>& customers, int perCustomer = 2) {
    // Comes before the first add, so the helper works on a freshly made database and can be called
    // again later in the same test.
    followups::ensureTable(c);
    for (qint64 customer : customers)
        for (int i = 0; i < perCustomer; ++i)
            followups::add(c, customer, followups::ways().value(i % 5),
                           QStringLiteral("客户%1 第%2次").arg(customer).arg(i + 1),
                           i == perCustomer - 1 ? kToday : kToday.addDays(-10 + i),
                           QDateTime(kToday.addDays(-20 + i), QTime(10, 0)));
}

// Rows of `rows` whose 客户序号 is (or, with keep, is not) `customer`.
QStringList ofCustomer(const QStringList& rows, qint64 customer, bool keep = true) {
    QStringList result;
    // Field 1 of the joined row is 客户序号. Comparing the match with `keep` lets one loop serve both
    // cases: with `keep` false a row stays when its customer differs. The order of the rows is
    // preserved, so results compare directly with a fresh query.
    for (const QString& row : rows)
        if ((row.section(u'|', 1, 1).toLongLong() == customer) == keep) result << row;
    return result;
}

}  // namespace

// Each test builds its own scratch database, so none depends on another having run. The usual
// pattern is to snapshot the rows as text, act, and compare the new rows with the snapshot or a
// part of it.
class TestRecycleBin : public QObject {
    Q_OBJECT

private slots:
    void deletingOneMovesExactlyThatRecordIntoTheBin() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 5);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        const QStringList before = test::customerRows(c);

        deleteCustomer(c, QStringLiteral("3"));

        // The inner query sorts the keys first, because `group_concat` alone promises no order.
        QCOMPARE(
            scalar(c,
                   QStringLiteral(
                       "SELECT group_concat(序号) FROM (SELECT 序号 FROM MyTable ORDER BY 序号)")),
            QStringLiteral("1,2,4,5"));
        QCOMPARE(recyclebin::count(c), 1);
        const QList<QStringList> rows = recyclebin::rows(c, recyclebin::keysNewestFirst(c));
        QCOMPARE(rows.size(), 1);
        // 删除时间, then the record exactly as it was.
        QVERIFY(QDateTime::fromString(rows[0][0], QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        // `mid(1)` drops the deletion time; `before[2]` is the third row, which is 序号 3.
        QCOMPARE(rows[0].mid(1).join(QLatin1Char('|')), before[2]);
    }

    void deletingOneMovesItsFollowUpsWithIt() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 4);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        // Customer 2 is listed twice and so gets two batches, four entries in all, with customer
        // 3's entries between them. A move that took only one run of neighbouring rows would be
        // noticed.
        addFollowUps(c, {1, 2, 3, 2});
        const QStringList before = followUpRows(c);
        // Due customers are counted, not entries: four entries fall due on `kToday`, but two of
        // them belong to customer 2.
        QCOMPARE(followups::dueCount(c, kToday), 3);

        deleteCustomer(c, QStringLiteral("2"));

        QCOMPARE(followUpRows(c), ofCustomer(before, 2, false));
        // The moved rows must match in all six fields, their own 序号 included.
        QCOMPARE(binFollowUpRows(c), ofCustomer(before, 2));
        // Under the bin record of customer 2, and nobody else's.
        QCOMPARE(scalar(c, QStringLiteral("SELECT group_concat(DISTINCT 回收序号) FROM "
                                          "MyTable_RecycleBin_FollowUp")),
                 QString::number(recyclebin::keysNewestFirst(c).value(0)));
        QCOMPARE(followups::dueCount(c, kToday), 2);
    }

    // Customer 2 (with four follow-ups) is deleted, then comes back under its
    // own 序号 or, when another record took it meanwhile, under a new one; its
    // follow-ups follow it, and the record that holds 2 now gets none.
    void restoreBringsTheFollowUpsBackToTheirCustomer_data() {
        QTest::addColumn<bool>("keyTaken");
        QTest::addColumn<qint64>("restoredKey");
        QTest::newRow("own 序号 free") << false << qint64(2);
        // The table holds keys 1 to 4, so the next unused one is 5.
        QTest::newRow("own 序号 taken") << true << qint64(5);
    }
    void restoreBringsTheFollowUpsBackToTheirCustomer() {
        QFETCH(bool, keyTaken);
        QFETCH(qint64, restoredKey);
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 4);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        addFollowUps(c, {2, 3, 2});
        const QStringList before = followUpRows(c);
        deleteCustomer(c, QStringLiteral("2"));
        // The new record takes key 2 without any follow-ups. The extra entry is added while
        // customer 2's are in the bin, and it must not take one of their 序号, since the expected
        // rows below come back with theirs unchanged.
        if (keyTaken) {
            c.execSQL(QStringLiteral("INSERT INTO MyTable(序号, 客户名称) VALUES(2, '新客户')"));
            addFollowUps(c, {3}, 1);  // a later entry of another customer
        }
        // Taken after the extra entry and before the restore, so it holds exactly the rows the
        // restore must leave alone.
        const QStringList others = followUpRows(c);

        const auto result = recyclebin::restore(c, recyclebin::keysNewestFirst(c));

        QCOMPARE(result.renumbered, keyTaken ? 1 : 0);
        // The record is looked up by name, since key 2 may belong to 新客户 by now.
        QCOMPARE(scalar(c, QStringLiteral("SELECT 序号 FROM MyTable WHERE 客户名称='客户2'")),
                 QString::number(restoredKey));
        QStringList expected;  // the entries as they were, 客户序号 following the record
        for (QString row : ofCustomer(before, 2)) {
            QStringList fields = row.split(u'|');
            // Only the customer field changes: with the key taken, a row starting `1|2|` is
            // expected as `1|5|`.
            fields[1] = QString::number(restoredKey);
            expected << fields.join(u'|');
        }
        QCOMPARE(followUpRows(c, QStringLiteral("MyTable_FollowUp"),
                              QStringLiteral("客户序号=%1").arg(restoredKey)),
                 expected);
        // Would also catch entries handed to the record that now holds key 2.
        QCOMPARE(followUpRows(c, QStringLiteral("MyTable_FollowUp"),
                              QStringLiteral("客户序号<>%1").arg(restoredKey)),
                 others);
        QVERIFY(binFollowUpRows(c).isEmpty());
        // Newest first in the dialog, and due again today.
        const QList<followups::Entry> history = followups::history(c, restoredKey);
        QCOMPARE(history.size(), 4);
        QCOMPARE(history.first().nextDate, kToday.toString(Qt::ISODate));
        // Customers 2 and 3 again; the extra entry of customer 3 in the taken case does not raise
        // the count.
        QCOMPARE(followups::dueCount(c, kToday), 2);
    }

    void aFailedDeletionLeavesNothingInTheBin_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty key: the statement is rejected") << QString();
        QTest::newRow("no such record") << QStringLiteral("99");
    }
    void aFailedDeletionLeavesNothingInTheBin() {
        QFETCH(QString, key);
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 3);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        try {
            deleteCustomer(c, key);
            // Reached only when nothing was thrown, which is right for key 99: deleting a record
            // that does not exist is no error. The empty key must end in the handler instead.
            QVERIFY(!key.isEmpty());
        } catch (const StoreError&) {
            QVERIFY(key.isEmpty());
        }
        // A record copied into the bin before the deletion failed would show up here, so the two
        // steps have to succeed or fail together.
        QCOMPARE(recyclebin::count(c), 0);
        QCOMPARE(test::customerRows(c).size(), 3);
    }

    void restorePutsRecordsBackWithTheirOwnKeyOrANewOne() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 6);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        const QStringList before = test::customerRows(c);
        deleteCustomer(c, QStringLiteral("2"));
        deleteCustomer(c, QStringLiteral("5"));
        QCOMPARE(binKeysOfCustomers(c), (QStringList{QStringLiteral("5"), QStringLiteral("2")}));
        // Another record takes 序号 5 in the meantime (a restored backup, say).
        c.execSQL(QStringLiteral("INSERT INTO MyTable(序号, 客户名称) VALUES(5, '新客户')"));

        const auto result = recyclebin::restore(c, recyclebin::keysNewestFirst(c));

        QCOMPARE(result.restored, 2);
        QCOMPARE(result.renumbered, 1);
        QCOMPARE(recyclebin::count(c), 0);
        const QStringList after = test::customerRows(c);
        // Six records, less two deleted, plus the new one, plus two restored.
        QCOMPARE(after.size(), 7);
        QVERIFY(after.contains(before[1]));  // 序号 2, as it was
        QCOMPARE(scalar(c, QStringLiteral("SELECT 客户名称 FROM MyTable WHERE 序号=5")),
                 QStringLiteral("新客户"));
        // The old record 5 under a key above every key given before.
        QCOMPARE(scalar(c, QStringLiteral("SELECT 序号 FROM MyTable WHERE 客户名称='客户5'")),
                 QStringLiteral("7"));
    }

    void purgeAndEmptyRemoveForGood() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 4);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        addFollowUps(c, {1, 2, 3, 4});
        const QStringList before = followUpRows(c);
        for (const char* key : {"1", "2", "3"}) deleteCustomer(c, QString::fromLatin1(key));
        const QList<qint64> keys = recyclebin::keysNewestFirst(c);

        // Customer 3 was deleted last, so `keys[0]` is its bin record; purging it must take its
        // follow-ups along and leave those of 1 and 2.
        recyclebin::purge(c, {keys[0]});
        QCOMPARE(binKeysOfCustomers(c), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(binFollowUpRows(c), ofCustomer(before, 1) + ofCustomer(before, 2));
        recyclebin::empty(c);
        QCOMPARE(recyclebin::count(c), 0);
        QVERIFY(binFollowUpRows(c).isEmpty());
        // Customer 4 was not deleted, so emptying the bin must not touch its live entries.
        QCOMPARE(followUpRows(c), ofCustomer(before, 4));
        QCOMPARE(
            scalar(c,
                   QStringLiteral(
                       "SELECT group_concat(序号) FROM (SELECT 序号 FROM MyTable ORDER BY 序号)")),
            QStringLiteral("4"));
    }

    void deletingAllMovesEveryRecordAndKeepsIndexesAndKeys() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 2000);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        // Sorted by name so that the text does not depend on the order in which the indexes were
        // created. Indexes that SQLite makes itself have no SQL text, and `group_concat` skips
        // them.
        const QString indexes = QStringLiteral(
            "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE type='index' "
            "AND tbl_name='MyTable' ORDER BY name)");
        const QString indexesBefore = scalar(c, indexes);
        const QStringList before = test::customerRows(c);
        // Follow-ups of every seventh customer; one of a customer long gone.
        QList<qint64> withFollowUps;
        // Keys 1, 8, 15 and so on up to 1996: 286 customers, which at three entries each makes 858
        // follow-ups.
        for (qint64 key = 1; key <= 2000; key += 7) withFollowUps << key;
        addFollowUps(c, withFollowUps, 3);
        // Taken before the ownerless entry is added, so the comparison with the bin further down
        // also shows that this entry did not go there.
        const QStringList followUpsBefore = followUpRows(c);
        followups::add(c, 5000, QStringLiteral("电话"), QStringLiteral("无主"), kToday);
        // The entry of customer 5000 is due too but is not counted, as no such record exists.
        QCOMPARE(followups::dueCount(c, kToday), withFollowUps.size());
        WorkProgress progress;

        deleteAllCustomers(c.handle(), &progress);

        QCOMPARE(progress.permille(), 1000);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM MyTable")), QStringLiteral("0"));
        QCOMPARE(recyclebin::count(c), 2000);
        // The ownerless entry has to be gone from the live table as well.
        QVERIFY(followUpRows(c).isEmpty());
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM MyTable_FollowUpDue")),
                 QStringLiteral("0"));
        QCOMPARE(binFollowUpRows(c), followUpsBefore);
        // Each entry under the bin record of its own customer.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM MyTable_RecycleBin_FollowUp AS f "
                                          "JOIN MyTable_RecycleBin AS b ON b.回收序号 = f.回收序号 "
                                          "AND b.序号 = f.客户序号")),
                 QString::number(followUpsBefore.size()));
        QCOMPARE(scalar(c, indexes), indexesBefore);
        QCOMPARE(scalar(c, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT 密码 FROM MyTable_Admin")),
                 QStringLiteral("admin-hash"));
        // The setting must read as on once the deletion has returned.
        QCOMPARE(scalar(c, QStringLiteral("PRAGMA secure_delete")), QStringLiteral("1"));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('x')"));
        // The key counter has to outlive the emptied table: the next record gets 2001, not 1, so
        // all the old keys are still free for the restore below.
        QCOMPARE(scalar(c, QStringLiteral("SELECT max(序号) FROM MyTable")),
                 QStringLiteral("2001"));

        recyclebin::restore(c, recyclebin::keysNewestFirst(c));
        QStringList after = test::customerRows(c);
        // Drops the record `x`, which sorts last under key 2001, to leave just the restored ones.
        after.removeLast();
        QCOMPARE(after, before);
        QCOMPARE(followUpRows(c), followUpsBefore);
        QVERIFY(binFollowUpRows(c).isEmpty());
        // The due list follows the entries again, row by row.
        QCOMPARE(followups::dueCount(c, kToday), withFollowUps.size());
    }

    void aStoppedDeleteAllChangesNothing() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 3000);
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        const QStringList before = test::customerRows(c);
        const QString indexes = QStringLiteral(
            "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE type='index' "
            "AND tbl_name='MyTable' ORDER BY name)");
        const QString indexesBefore = scalar(c, indexes);
        addFollowUps(c, {1, 2, 3000});
        const QStringList followUpsBefore = followUpRows(c);
        WorkProgress progress;
        // Cancelled before the call, so the stop does not depend on timing.
        progress.cancel();

        // A stop reaches the caller as an exception, not as a normal return with part of the work
        // done.
        QVERIFY_THROWS_EXCEPTION(StoreError, deleteAllCustomers(c.handle(), &progress));

        QCOMPARE(test::customerRows(c), before);
        QCOMPARE(followUpRows(c), followUpsBefore);
        QVERIFY(binFollowUpRows(c).isEmpty());
        QCOMPARE(recyclebin::count(c), 0);
        // The index definitions count as data here: a stopped run must leave them as they were,
        // just like the rows.
        QCOMPARE(scalar(c, indexes), indexesBefore);
    }
};

// Runs the tests under a `QCoreApplication`, so no display is needed. The include after it brings
// in the moc output that a `Q_OBJECT` class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestRecycleBin)
#include "test_recycle_bin.moc"
