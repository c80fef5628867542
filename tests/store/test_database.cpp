// A new database file: its tables, the administrator row, and the keys that
// the customer table hands out.
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "Schema.h"
#include "TestSupport.h"

using namespace corvane;

// Checks what createDatabase leaves in a new file and how customer keys run on from there. Both
// cases build a scratch database with it; one reads back the tables and the single administrator
// row, the other inserts and deletes customers and follows the highest key.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void newFileHoldsBothTablesAndTheAdminRow() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), QStringLiteral("k"));
        createDatabase(c, QStringLiteral("$hash$"), QDate(2026, 12, 14));

        QStringList tables;
        Statement names(
            c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
        while (names.step()) tables << names.text(0);
        // SQLite adds sqlite_sequence itself once a table is declared with AUTOINCREMENT, so its
        // presence shows that keys are tracked.
        QCOMPARE(tables, (QStringList{"MyTable", "MyTable_Admin", "sqlite_sequence"}));

        Statement admin(c,
                        QStringLiteral("SELECT 序号, 用户名, 密码, 登录时间 FROM MyTable_Admin"));
        QVERIFY(admin.step());
        QCOMPARE(admin.text(0), QStringLiteral("1"));
        QCOMPARE(admin.text(1), QStringLiteral("admin"));
        QCOMPARE(admin.text(2), QStringLiteral("$hash$"));
        QCOMPARE(admin.text(3), QStringLiteral("2026-12-14"));
        // The second step finds nothing, so there is exactly one administrator.
        QVERIFY(!admin.step());
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")),
                 std::optional<QString>(QStringLiteral("0")));
    }

    void keysAreNeverGivenTwice() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), QStringLiteral("k"));
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        const QString insert = QStringLiteral("INSERT INTO MyTable(客户名称) VALUES(:n)");
        c.execSQL(insert, {"a"});
        c.execSQL(insert, {"b"});
        // Key 2 is the highest at this point. Without AUTOINCREMENT the next insert would take the
        // highest key left plus one and hand out 2 again; here "c" must get 3.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号=2"));
        c.execSQL(insert, {"c"});
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT max(序号) FROM MyTable")),
                 std::optional<QString>(QStringLiteral("3")));
        // This condition matches every row. Even with the table empty, the remembered 3 makes the
        // next key 4, not 1.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 not null"));
        c.execSQL(insert, {"d"});
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT 序号 FROM MyTable")),
                 std::optional<QString>(QStringLiteral("4")));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
