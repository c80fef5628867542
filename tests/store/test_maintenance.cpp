// Compaction of the database file and the connection report.
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>

#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Error.h"
#include "FollowUps.h"
#include "Maintenance.h"
#include "Schema.h"
#include "SchemaUpdate.h"
#include "SearchIndex.h"
#include "TestSupport.h"
#include "WorkProgress.h"

using namespace corvane;

namespace {

// Fills encrypted databases, compacts them with sweepDatabase and compares what can be read before
// and after: keys, schema, settings, a full dump by a separate program, or the raw bytes when the
// compaction was stopped. Further cases check the text of the connection report and the listing of
// table names. sweepDatabase takes a path and a key and not a Connection, so a test closes its own
// connection first and looks at the result through one opened afterwards.
const QString kKey = QStringLiteral("maintenance-key");

// In a new table row i gets key i + 1, on which the key arithmetic of the tests relies. One
// transaction and one prepared statement serve all rows; without BEGIN each insert would be
// committed and synced by itself, far too slow for 100000 rows.
void fill(Connection& c, int count) {
    c.execSQL(QStringLiteral("BEGIN"));
    Statement insert(c,
                     QStringLiteral("INSERT INTO MyTable(客户名称, 联系人, 备注) VALUES(?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.bindTexts({QStringLiteral("客户%1").arg(i), QStringLiteral("联系人%1").arg(i),
                          QStringLiteral("备注 %1 ").arg(i).repeated(4)});
        insert.step();
        // SQLite refuses new values on a statement that has been stepped and not reset. The last
        // reset also leaves no insert in progress when COMMIT runs.
        insert.reset();
    }
    c.execSQL(QStringLiteral("COMMIT"));
}

// Sorting by name makes the text independent of the order in which entries are stored. The SQL of
// automatic indexes is NULL, and joining with NULL gives NULL, which group_concat skips; ifnull
// keeps those entries in the text. Root pages are left out, as a compaction may move them.
QString schemaText(Connection& c) {
    return c
        .execSQLScalar(QStringLiteral(
            "SELECT group_concat(type || ' ' || name || ' ' || ifnull(sql, ''), '\n') FROM "
            "(SELECT * FROM sqlite_master ORDER BY name)"))
        .value_or(QString());
}

// The whole file as the sqlcipher shell reads it: the header's version
// numbers, then every schema entry and every row of every table (the search
// index's own tables included) as the lines of its dump, sorted.
QStringList shellDump(const QString& file) {
    // Needs a sqlcipher program on the search path.
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), file});
    // The key and the page size must come before the first statement that reads the file, here
    // user_version. The key stands between single quotes, so it must not contain one.
    shell.write("PRAGMA key = '" + kKey.toUtf8() +
                "';\nPRAGMA cipher_page_size = 4096;\nPRAGMA user_version;\n"
                "PRAGMA application_id;\n.dump\n");
    // The end of its input makes the shell finish; otherwise the wait below would run into its
    // limit of 60 seconds.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
        qWarning() << shell.readAllStandardError();
        return {};
    }
    QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
    // The first two lines are the two version numbers and keep their place for the caller. The
    // rest is sorted because a compaction may change the order of the dump without changing its
    // content.
    if (lines.size() > 2) std::sort(lines.begin() + 2, lines.end());
    return lines;
}

// Reads past the engine, so what gets compared is the encrypted content on disk.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        // Removes 33333 of the 100000 rows. SQLite keeps the freed space inside the file, so only
        // the compaction can make it smaller.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 % 3 = 0"));
        const QString before =
            c.execSQLScalar(QStringLiteral("SELECT group_concat(序号) FROM MyTable")).value();
        // Closed before the size is taken and before the compaction, which would fail on a file
        // held by this connection.
        c.close();
        const qint64 sizeBefore = QFileInfo(dir.databaseFile()).size();

        sweepDatabase(dir.databaseFile(), kKey);

        QVERIFY(QFileInfo(dir.databaseFile()).size() < sizeBefore);
        Connection after;
        configureConnection(after, dir.databaseFile(), kKey);
        QCOMPARE(after.execSQLScalar(QStringLiteral("SELECT group_concat(序号) FROM MyTable")),
                 std::optional<QString>(before));
        // Released first, so that a lock held by this connection is not what makes the next open
        // fail.
        after.close();
        Connection wrong;
        configureConnection(wrong, dir.databaseFile(), QStringLiteral("other"));
        // The new file must still be bound to the old key.
        QVERIFY_THROWS_EXCEPTION(StoreError, wrong.open());
    }

    // The rest of the file as the compaction found it: indexes, the next key,
    // the version number, the owner-only permissions.
    void sweepKeepsTheSchemaAndSettings() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("hash"), QDate::currentDate());
        fill(c, 20);
        // Keys 16 to 20 go, so the highest row is 15 while the remembered key stays 20.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > 15"));
        c.execSQL(QStringLiteral("PRAGMA user_version = 7"));
        const QString schemaBefore = schemaText(c);
        c.close();
        // A newly created file usually gets wider permissions, so the compaction has to carry
        // these over. Qt reports the rights of the file's owner and of the current user
        // separately; the mask below drops the owner bits and keeps user, group and others.
        QFile::setPermissions(dir.databaseFile(), QFile::ReadOwner | QFile::WriteOwner);

        sweepDatabase(dir.databaseFile(), kKey);

        // Owner only: no group or other bits.
        QCOMPARE(QFileInfo(dir.databaseFile()).permissions() & 0x0FFF,
                 QFile::ReadUser | QFile::WriteUser);
        // No temporary copy or journal may stay behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"SQLiteTest.sdb"});
        Connection after;
        configureConnection(after, dir.databaseFile(), kKey);
        QCOMPARE(schemaText(after), schemaBefore);
        QCOMPARE(after.execSQLScalar(QStringLiteral("PRAGMA user_version")),
                 std::optional<QString>(QStringLiteral("7")));
        // No unused page is left in the file.
        QCOMPARE(after.execSQLScalar(QStringLiteral("PRAGMA freelist_count")),
                 std::optional<QString>(QStringLiteral("0")));
        after.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('x')"));
        // Had the sequence been lost, the next key would be 16.
        QCOMPARE(after.execSQLScalar(QStringLiteral("SELECT max(序号) FROM MyTable")),
                 std::optional<QString>(QStringLiteral("21")));
        QCOMPARE(readAdminPassword(after), std::optional<QString>(QStringLiteral("hash")));
    }

    // Row for row and entry for entry the same file, as another program reads
    // it: customers with gaps in their keys and a next key beyond the last,
    // the recycle bin, follow-ups, the search index's tables, triggers and
    // view, a view of the user's, the header's version numbers.
    void sweepKeepsEveryRowAndEntry() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("hash"), QDate::currentDate());
        fill(c, 3000);
        QVERIFY(search::buildIndex(c));
        // Has to come before the statements below, which use the follow-up table and the recycle
        // bin.
        schema::bringUpToDate(c);
        c.execSQL(
            QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, "
                           "下次跟进) SELECT 序号, '2024-05-06 10:00:00', '电话', 备注, "
                           "'2024-06-01' FROM MyTable WHERE 序号 % 7 = 0"));
        // Deleting through deleteCustomer puts each customer into the recycle bin. The plain
        // DELETE after it does not, which is why the bin is expected to hold exactly three rows.
        for (const char* key : {"5", "6", "2999"}) deleteCustomer(c, QString::fromLatin1(key));
        // Leaves gaps at the multiples of 11 and makes 2990 the highest key, with 3000 still
        // remembered as the last one given.
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > 2990 OR 序号 % 11 = 0"));
        c.execSQL(QStringLiteral("CREATE VIEW 跟进客户 AS SELECT 客户名称 FROM MyTable"));
        c.execSQL(QStringLiteral("PRAGMA user_version = 12"));
        c.execSQL(QStringLiteral("PRAGMA application_id = 1129270870"));
        c.close();
        const QStringList before = shellDump(dir.databaseFile());
        // Also stops the test when the shell failed, since shellDump then returns an empty list.
        QCOMPARE(before.mid(0, 2), (QStringList{"12", "1129270870"}));
        QVERIFY(before.contains(
            QStringLiteral("INSERT INTO \"sqlite_sequence\" VALUES('MyTable',3000);")));
        QVERIFY(before.filter(QStringLiteral("INSERT INTO \"search_index_segments\"")).size() > 0);
        QVERIFY(before.filter(QStringLiteral("INSERT INTO \"MyTable_RecycleBin\"")).size() == 3);

        sweepDatabase(dir.databaseFile(), kKey);

        const QStringList after = shellDump(dir.databaseFile());
        QCOMPARE(after.size(), before.size());
        // The sizes were compared first, so the index is valid in both lists. Going line by line
        // makes a failure show the one entry that differs.
        for (qsizetype i = 0; i < before.size(); ++i) QCOMPARE(after[i], before[i]);
    }

    // Stopped at any step, or refused because another connection holds the
    // file, the compaction leaves the old file byte for byte and nothing else.
    void failureLeavesTheOldFile_data() {
        // a step; -1: another connection holds the file; -2: the user stops it
        QTest::addColumn<int>("failAt");
        // Steps are stored as their enum numbers and compared with int(step) in the callback, so
        // no step may have the value -1 or -2.
        QTest::newRow("before the export") << int(CompactionStep::Exporting);
        QTest::newRow("before the check") << int(CompactionStep::Checking);
        QTest::newRow("before the rename") << int(CompactionStep::Replacing);
        QTest::newRow("file held by another connection") << -1;
        QTest::newRow("stopped by the user during the copy") << -2;
    }

    void failureLeavesTheOldFile() {
        QFETCH(int, failAt);
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("hash"), QDate::currentDate());
        fill(c, 2000);
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 % 2 = 0"));
        // In the -1 case c stays open, and its exclusive locking mode keeps the lock it took for
        // writing.
        if (failAt != -1) c.close();
        const QByteArray before = fileBytes(dir.databaseFile());

        bool reached = false;
        bool checked = false;
        WorkProgress work;
        try {
            sweepDatabase(
                dir.databaseFile(), kKey,
                [&](CompactionStep step) {
                    // 取消 pressed as the copy starts: the engine stops inside it.
                    if (failAt == -2 && step == CompactionStep::Exporting) work.cancel();
                    if (step == CompactionStep::Checking) checked = true;
                    // For -1 and -2 the callback gets no further than this: there the lock or the
                    // cancelled work must end the compaction, not an exception from here.
                    if (int(step) != failAt) return;
                    reached = true;
                    // Thrown out of the callback and through sweepDatabase, with the same type as
                    // the engine's errors, so one catch serves all cases.
                    throw StoreError(QStringLiteral("stopped"));
                },
                &work);
            QFAIL("the compaction went through");
        } catch (const StoreError& e) {
            if (failAt == -1) {
                QCOMPARE(e.message(), QStringLiteral("database is locked"));
            } else if (failAt == -2) {
                // The cancelled copy must surface as the engine's own interrupt, before the
                // checking step is announced.
                QCOMPARE(e.code(), SQLITE_INTERRUPT);
                QVERIFY(!checked);
            } else {
                // Shows that the error came from the chosen step and not from something that
                // failed earlier.
                QVERIFY(reached);
            }
        }
        // Needed for the -1 case, where the second compaction below would otherwise be refused as
        // well.
        c.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"SQLiteTest.sdb"});
        QVERIFY(fileBytes(dir.databaseFile()) == before);
        // and it still opens and compacts
        sweepDatabase(dir.databaseFile(), kKey);
        // c opens itself again with its old settings. Of 2000 rows the even keys were deleted,
        // which leaves 1000.
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")),
                 std::optional<QString>(QStringLiteral("1000")));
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
        // A title is a line between two rules of 32 equal signs. This works as long as no section
        // has exactly one line of content, which would also stand between two rules. Writing i + 2
        // < size keeps a very short report from being read past its end.
        for (int i = 0; i + 2 < report.size(); ++i)
            if (report[i] == rule && report[i + 2] == rule) titles << report[i + 1];
        QCOMPARE(titles, (QStringList{"Connection definition", "Data access layer", "Client info",
                                      "Session info"}));
        // Five asterisks for a key of 15 characters, so not even its length is given away.
        QVERIFY(report.contains(QStringLiteral("Password=*****")));
        QVERIFY(report.contains(QStringLiteral("DriverID=SQLite")));
        // contains on the list matches whole lines only; the joined text also finds a secret in
        // the middle of a line.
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
        // The report does not pass the error on: a failed open becomes a line of its text.
        const QStringList report = connectionReport(c);
        QVERIFY(!c.isOpen());
        QVERIFY(report.contains(QStringLiteral("Connecting failed: unable to open database file")));
    }

    void tableNamesLeaveOutTheEnginesTables() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        // The first flag asks for tables, the second for views. sqlite_sequence exists in this
        // file but is not listed.
        QCOMPARE(tableNames(c, true, true, NameScope::Own),
                 (QStringList{"MyTable", "MyTable_Admin"}));
        QCOMPARE(tableNames(c, false, true, NameScope::Any), QStringList());
        c.execSQL(QStringLiteral("CREATE VIEW aView AS SELECT 序号 FROM MyTable"));
        // Tables and views share one order that ignores case: by character code "MyTable" would
        // come before "aView".
        QCOMPARE(tableNames(c, true, true, NameScope::Own),
                 (QStringList{"aView", "MyTable", "MyTable_Admin"}));
        QCOMPARE(tableNames(c, false, true, NameScope::Any), QStringList{"aView"});
        QCOMPARE(tableNames(c, true, false, NameScope::Own),
                 (QStringList{"MyTable", "MyTable_Admin"}));
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
