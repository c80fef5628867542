// The recycle bin of the customer table: both deletions move records into it,
// and they come back from it with their own 序号 or, when that is taken, a
// new one.
#include <QTest>

#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Error.h"
#include "RecycleBin.h"
#include "SafetyFixture.h"
#include "TestSupport.h"
#include "WorkProgress.h"

using namespace corvane;

namespace {

QString scalar(Connection& c, const QString& sql) {
    return c.execSQLScalar(sql).value_or(QString());
}

QStringList binKeysOfCustomers(Connection& c) {
    QStringList keys;
    Statement s(c, QStringLiteral("SELECT 序号 FROM MyTable_RecycleBin ORDER BY 回收序号 DESC"));
    while (s.step()) keys << s.text(0);
    return keys;
}

}  // namespace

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
        QCOMPARE(rows[0].mid(1).join(QLatin1Char('|')), before[2]);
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
            QVERIFY(!key.isEmpty());
        } catch (const StoreError&) {
            QVERIFY(key.isEmpty());
        }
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
        for (const char* key : {"1", "2", "3"}) deleteCustomer(c, QString::fromLatin1(key));
        const QList<qint64> keys = recyclebin::keysNewestFirst(c);

        recyclebin::purge(c, {keys[0]});
        QCOMPARE(binKeysOfCustomers(c), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        recyclebin::empty(c);
        QCOMPARE(recyclebin::count(c), 0);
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
        const QString indexes = QStringLiteral(
            "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE type='index' "
            "AND tbl_name='MyTable' ORDER BY name)");
        const QString indexesBefore = scalar(c, indexes);
        const QStringList before = test::customerRows(c);
        WorkProgress progress;

        deleteAllCustomers(c.handle(), &progress);

        QCOMPARE(progress.permille(), 1000);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM MyTable")), QStringLiteral("0"));
        QCOMPARE(recyclebin::count(c), 2000);
        QCOMPARE(scalar(c, indexes), indexesBefore);
        QCOMPARE(scalar(c, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT 密码 FROM MyTable_Admin")),
                 QStringLiteral("admin-hash"));
        QCOMPARE(scalar(c, QStringLiteral("PRAGMA secure_delete")), QStringLiteral("1"));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('x')"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT max(序号) FROM MyTable")),
                 QStringLiteral("2001"));

        recyclebin::restore(c, recyclebin::keysNewestFirst(c));
        QStringList after = test::customerRows(c);
        after.removeLast();
        QCOMPARE(after, before);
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
        WorkProgress progress;
        progress.cancel();

        QVERIFY_THROWS_EXCEPTION(StoreError, deleteAllCustomers(c.handle(), &progress));

        QCOMPARE(test::customerRows(c), before);
        QCOMPARE(recyclebin::count(c), 0);
        QCOMPARE(scalar(c, indexes), indexesBefore);
    }
};

QTEST_GUILESS_MAIN(TestRecycleBin)
#include "test_recycle_bin.moc"
