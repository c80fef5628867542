// Compaction of the database file and the connection report.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "Maintenance.h"
#include "Schema.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kKey = QStringLiteral("maintenance-key");

void fill(Connection& c, int count) {
    c.execSQL(QStringLiteral("BEGIN"));
    Statement insert(c,
                     QStringLiteral("INSERT INTO MyTable(客户名称, 联系人, 备注) VALUES(?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.bindTexts({QStringLiteral("客户%1").arg(i), QStringLiteral("联系人%1").arg(i),
                          QStringLiteral("备注 %1 ").arg(i).repeated(4)});
        insert.step();
        insert.reset();
    }
    c.execSQL(QStringLiteral("COMMIT"));
}

}  // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private slots:
    void sweepKeepsEveryRecordAndShrinksTheFile() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("hash"), QDate::currentDate());
        fill(c, 100000);
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 % 3 = 0"));
        const QString before =
            c.execSQLScalar(QStringLiteral("SELECT group_concat(序号) FROM MyTable")).value();
        c.close();
        const qint64 sizeBefore = QFileInfo(dir.databaseFile()).size();

        sweepDatabase(dir.databaseFile(), kKey);

        QVERIFY(QFileInfo(dir.databaseFile()).size() < sizeBefore);
        Connection after;
        configureConnection(after, dir.databaseFile(), kKey);
        QCOMPARE(after.execSQLScalar(QStringLiteral("SELECT group_concat(序号) FROM MyTable")),
                 std::optional<QString>(before));
        after.close();
        Connection wrong;
        configureConnection(wrong, dir.databaseFile(), QStringLiteral("other"));
        QVERIFY_THROWS_EXCEPTION(StoreError, wrong.open());
    }

    void sweepWorksBesideAnIdleConnection() {
        test::ScratchDir dir;
        Connection admin(QStringLiteral("FDConnection2admin"));
        configureConnection(admin, dir.databaseFile(), kKey);
        createDatabase(admin, QStringLiteral("hash"), QDate::currentDate());
        sweepDatabase(dir.databaseFile(), kKey);
        QCOMPARE(readAdminPassword(admin), std::optional<QString>(QStringLiteral("hash")));
    }

    void sweepFailsWhileAStatementIsUnfinished() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("hash"), QDate::currentDate());
        fill(c, 10);
        Statement reading(c, QStringLiteral("SELECT * FROM MyTable"));
        QVERIFY(reading.step());
        QVERIFY_THROWS_EXCEPTION(StoreError, sweepDatabase(dir.databaseFile(), kKey));
        reading.reset();
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")),
                 std::optional<QString>(QStringLiteral("10")));
    }

    void reportHasFourSectionsAndNoSecret() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("$argon2id$secret-hash"), QDate::currentDate());
        c.close();
        const QStringList report = connectionReport(c);
        QVERIFY(c.isOpen());  // the report opens the connection and keeps it open
        const QString rule(32, QLatin1Char('='));
        QStringList titles;
        for (int i = 0; i + 2 < report.size(); ++i)
            if (report[i] == rule && report[i + 2] == rule) titles << report[i + 1];
        QCOMPARE(titles, (QStringList{"Connection definition", "Data access layer", "Client info",
                                      "Session info"}));
        QVERIFY(report.contains(QStringLiteral("Password=*****")));
        QVERIFY(report.contains(QStringLiteral("DriverID=SQLite")));
        const QString all = report.join(QLatin1Char('\n'));
        QVERIFY(!all.contains(kKey));
        QVERIFY(!all.contains(QStringLiteral("secret-hash")));
        QVERIFY(all.contains(QStringLiteral("Text encoding = UTF-8")));
        QVERIFY(all.contains(QStringLiteral("SQLite version = 3.")));
    }

    void reportWritesAFailureToConnect() {
        test::ScratchDir dir;
        QVERIFY(QDir().mkpath(dir.databaseFile()));  // a folder: cannot be opened
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        const QStringList report = connectionReport(c);
        QVERIFY(!c.isOpen());
        QVERIFY(report.contains(QStringLiteral("Connecting failed: unable to open database file")));
    }

    void tableNamesLeaveOutTheEnginesTables() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        QCOMPARE(tableNames(c, true, true, NameScope::Own),
                 (QStringList{"MyTable", "MyTable_Admin"}));
        QCOMPARE(tableNames(c, false, true, NameScope::Any), QStringList());
        c.execSQL(QStringLiteral("CREATE VIEW aView AS SELECT 序号 FROM MyTable"));
        QCOMPARE(tableNames(c, true, true, NameScope::Own),
                 (QStringList{"aView", "MyTable", "MyTable_Admin"}));
        QCOMPARE(tableNames(c, false, true, NameScope::Any), QStringList{"aView"});
        QCOMPARE(tableNames(c, true, false, NameScope::Own),
                 (QStringList{"MyTable", "MyTable_Admin"}));
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
