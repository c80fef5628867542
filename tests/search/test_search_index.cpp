// The search index stays right through every change to the customer table —
// added, edited, deleted one by one or all at once, compacted — whichever
// statement or program (the sqlcipher shell too) makes it; and a file that has no index gets one
// built, with progress, or keeps none when the build is cancelled.
#include <QTest>
#include <future>
#include <thread>

#include "BackgroundTurn.h"
#include "CustomerChanges.h"
#include "Error.h"
#include "Maintenance.h"
#include "SearchFixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The index answers every probe as reading the records does: with the
// records changed since it last saw them read, and again once it has taken
// them in.
void verifyAgrees(Connection& c) {
    QCOMPARE(search::indexState(c), search::IndexState::Current);
    for (const char* stage : {"noted", "taken in"}) {
        for (const QString& probe : kProbes) {
            const auto byIndex = search::matchingKeys(c, probe);
            const auto byReading = search::matchingKeysByReading(c, probe);
            if (byIndex != byReading)
                QFAIL(
                    qPrintable(QStringLiteral("%1, '%2': index %3, records %4")
                                   .arg(QLatin1String(stage), probe, namesOf(c, byIndex).join(u','),
                                        namesOf(c, byReading).join(u','))));
        }
        // The full-text table's own check: it holds the terms of every
        // record as it last saw it, and nothing else.
        QVERIFY_THROWS_NO_EXCEPTION(
            c.execSQL("INSERT INTO search_index(search_index) VALUES('integrity-check')"));
        QCOMPARE(search::catchUp(c), search::IndexState::Current);
    }
}

void fillSome(CustomerTable& t) {
    t.insert(customer("广州天河明珠贸易有限公司", "张三", "13812345678"));
    t.insert(customer("盛世小卖部", "李四", "020-87654321"));
    t.insert(customer("北京新锐科技有限公司", "王五", "13900005678"));
}

}  // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT

private slots:
    // Another tool that drops one of the index's triggers but keeps its tables
    // leaves an index that misses later changes: it counts as outdated (the
    // next log-in builds it again), and meanwhile the filter reads the
    // records, so a customer added after the drop is found.
    void aMissingTriggerMakesTheIndexOutdated_data() {
        QTest::addColumn<QString>("trigger");
        for (const char* name :
             {"search_index_note_replaced", "search_index_note_insert", "search_index_note_delete",
              "search_index_note_update_before", "search_index_note_update_after"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aMissingTriggerMakesTheIndexOutdated() {
        QFETCH(QString, trigger);
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        t.connection.execSQL(QStringLiteral("DROP TRIGGER ") + trigger);
        QCOMPARE(search::indexState(t.connection), search::IndexState::Outdated);
        t.insert(customer("后来的天河商行", "赵六", "13700001111"));
        QCOMPARE(filtered(t.connection, "后来的"), QStringList{"后来的天河商行"});
        QVERIFY(search::buildIndex(t.connection));
        verifyAgrees(t.connection);
    }

    void keptThroughAddEditDelete() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        verifyAgrees(t.connection);

        // 添加, with the program's own statement.
        QStringList added = Customer().values();
        added[0] = QStringLiteral("新天河商行");
        added[1] = QStringLiteral("张珊");
        t.connection.execSQL(customerchanges::kInsert, added);
        QCOMPARE(filtered(t.connection, "天河"),
                 (QStringList{"广州天河明珠贸易有限公司", "新天河商行"}));
        verifyAgrees(t.connection);

        // 编辑: the old texts are no longer found, the new ones are.
        const QStringList edited{
            "职位",     "改名后的公司",        "赵六", "电话营销", "未成交", "企业类别",
            "行业类别", "2024-01-02 03:04:05", "★",    "",         "555",    "1"};
        t.connection.execSQL(customerchanges::kUpdate, edited);
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"新天河商行"});
        QCOMPARE(filtered(t.connection, "5678"), QStringList{"北京新锐科技有限公司"});
        QCOMPARE(filtered(t.connection, "gmhdgs"), QStringList{"改名后的公司"});
        verifyAgrees(t.connection);

        // An edit of a text the index does not hold changes nothing.
        t.connection.execSQL("UPDATE MyTable SET 编辑时间 = '2025-01-01 00:00:00'");
        verifyAgrees(t.connection);

        // A new key for a record.
        t.connection.execSQL("UPDATE MyTable SET 序号 = 100 WHERE 序号 = 2");
        QCOMPARE(search::matchingKeys(t.connection, "盛世"), std::vector<qint64>{100});
        verifyAgrees(t.connection);

        // 删除选中信息.
        t.connection.execSQL(customerchanges::kDeleteOnePrefix + "100");
        QCOMPARE(filtered(t.connection, "盛世"), QStringList());
        verifyAgrees(t.connection);
    }

    // Filters of several words, on records added, edited and deleted after
    // the index was made: the same customers while those changes are noted,
    // once the index has taken them in, and by reading every record.
    void severalWordsAfterChanges_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("北京新锐贸易有限公司");
        const QString b = QStringLiteral("北京天成贸易有限公司");      // renamed after
        const QString c = QStringLiteral("广州天河明珠贸易有限公司");  // 北京 in its remark after
        const QString f = QStringLiteral("北京恒达贸易经营部");        // added after
        QTest::newRow("two Chinese words") << "贸易 北京" << QStringList{a, b, c, f};
        QTest::newRow("three words, one in many records")
            << "北京 贸易 有限公司" << QStringList{a, b, c};
        QTest::newRow("pinyin initials and Chinese") << "bj 贸易" << QStringList{a, b, f};
        QTest::newRow("syllables") << "beijing maoyi" << QStringList{a, b, f};
        QTest::newRow("digits and a person's initials") << "5678 zs" << QStringList{a};
        QTest::newRow("a word matching nothing") << "贸易 不存在" << QStringList();
        QTest::newRow("one-character words") << "京 贸 司" << QStringList{a, b, c};
        QTest::newRow("a word and one character") << "北京 贸" << QStringList{a, b, c, f};
        QTest::newRow("long pinyin, checked, and digits")
            << "beijingxinruimaoyi 5678" << QStringList{a};
        QTest::newRow("ten words")
            << "北京 新锐 贸易 有限 公司 张三 138 1234 5678 bjxr" << QStringList{a};
        QTest::newRow("the deleted record's words") << "总公司 北京" << QStringList();
    }
    void severalWordsAfterChanges() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        CustomerTable t;
        t.insert(customer("北京新锐贸易有限公司", "张三", "13812345678"));
        t.insert(customer("北京天成电子有限公司", "李四", "010-65675678"));
        t.insert(customer("广州天河明珠贸易有限公司", "王五", "020-87654321"));
        t.insert(customer("上海贸易商行", "张伟", "021-5678"));
        t.insert(customer("北京贸易总公司", "张三", "5678"));
        QVERIFY(search::buildIndex(t.connection));
        t.insert(customer("北京恒达贸易经营部", "赵六", "0105678"));
        t.connection.execSQL("UPDATE MyTable SET 客户名称 = '北京天成贸易有限公司' WHERE 序号 = 2");
        t.connection.execSQL("UPDATE MyTable SET 备注 = '北京分部' WHERE 序号 = 3");
        t.remove(5);

        QCOMPARE(filtered(t.connection, filter), expected);
        QCOMPARE(namesOf(t.connection, search::matchingKeysByReading(t.connection, filter)),
                 expected);
        QCOMPARE(search::catchUp(t.connection), search::IndexState::Current);
        QCOMPARE(filtered(t.connection, filter), expected);
    }

    void keptByChangesInOneTransaction() {
        // As an import adds many records at once, and a rollback takes the
        // index back with the table.
        CustomerTable t;
        QVERIFY(search::buildIndex(t.connection));
        t.connection.execSQL("BEGIN");
        for (int i = 0; i < 500; ++i) {
            QStringList v = Customer().values();
            v[0] = QStringLiteral("导入公司%1").arg(i);
            t.connection.execSQL(customerchanges::kInsert, v);
        }
        t.connection.execSQL("COMMIT");
        QCOMPARE(search::matchingKeys(t.connection, "导入公司49").size(), size_t(11));
        QCOMPARE(search::matchingKeys(t.connection, "drgs").size(), size_t(500));
        t.connection.execSQL("BEGIN");
        t.connection.execSQL(customerchanges::kDeleteAll);
        t.connection.execSQL("ROLLBACK");
        QCOMPARE(search::matchingKeys(t.connection, "drgs").size(), size_t(500));
        verifyAgrees(t.connection);
    }

    void keptThroughManySeparateChanges() {
        // Each change a transaction of its own: the full-text table merges its
        // small segments again and again, the built ones stay, and deletions
        // of built records still hide them.
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        for (int i = 0; i < 120; ++i) {
            QStringList v = Customer().values();
            v[0] = QStringLiteral("新天河%1").arg(i);
            t.connection.execSQL(customerchanges::kInsert, v);
            if (i == 60) t.remove(1);
        }
        t.connection.execSQL("UPDATE MyTable SET 联系方式 = '99995678' WHERE 序号 = 3");
        QCOMPARE(filtered(t.connection, "5678"), QStringList{"北京新锐科技有限公司"});
        QCOMPARE(search::matchingKeys(t.connection, "天河").size(), size_t(120));
        verifyAgrees(t.connection);
    }

    void keptThroughDeleteAll_data() {
        QTest::addColumn<bool>("clearedAtOnce");
        QTest::newRow("record by record") << false;
        QTest::newRow("index cleared at once") << true;
    }

    void keptThroughDeleteAll() {
        QFETCH(bool, clearedAtOnce);
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        const auto deleteAll = [&] { t.connection.execSQL(customerchanges::kDeleteAll); };
        if (clearedAtOnce)
            search::withIndexCleared(t.connection, deleteAll);
        else
            deleteAll();
        QCOMPARE(t.connection.execSQLScalar("SELECT count(*) FROM MyTable"), QStringLiteral("0"));
        for (const QString& probe : kProbes) QCOMPARE(filtered(t.connection, probe), QStringList());
        // Kept from here on too.
        t.insert(customer("天河新店", "张三", "5678"));
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"天河新店"});
        verifyAgrees(t.connection);
    }

    void clearingKeepsWhatADeletionLeaves() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        search::withIndexCleared(
            t.connection, [&] { t.connection.execSQL("DELETE FROM MyTable WHERE 序号 <> 2"); });
        QCOMPARE(filtered(t.connection, "李四"), QStringList{"盛世小卖部"});
        verifyAgrees(t.connection);
    }

    void failedDeletionKeepsIndex() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        const auto failingDeletion = [&] {
            t.connection.execSQL(customerchanges::kDeleteAll);
            t.connection.execSQL("DELETE FROM no_such_table");
        };
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 search::withIndexCleared(t.connection, failingDeletion));
        QCOMPARE(t.connection.execSQLScalar("SELECT count(*) FROM MyTable"), QStringLiteral("3"));
        verifyAgrees(t.connection);
        // The upkeep is on again.
        t.insert(customer("天河新店", "张三", "5678"));
        verifyAgrees(t.connection);
    }

    void keptThroughCompaction() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        t.remove(1);
        t.connection.close();
        sweepDatabase(t.dir.databaseFile(), QStringLiteral("807392"));
        verifyAgrees(t.connection);
        t.insert(customer("天河新店", "张三", "5678"));
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"天河新店"});
        verifyAgrees(t.connection);
    }

    void builtForAFileWithout() {
        CustomerTable t;
        for (int i = 0; i < 10000; ++i) {
            if (i == 0) t.connection.execSQL("BEGIN");
            t.insert(customer(QStringLiteral("客户%1").arg(i), "张三", QString::number(i)));
        }
        t.connection.execSQL("COMMIT");
        fillSome(t);
        QCOMPARE(search::indexState(t.connection), search::IndexState::Missing);
        // Without an index the filter reads the records.
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"广州天河明珠贸易有限公司"});

        QList<qint64> reported;
        qint64 total = -1;
        QVERIFY(search::buildIndex(t.connection, [&](qint64 done, qint64 all) {
            reported << done;
            total = all;
            return true;
        }));
        QCOMPARE(total, qint64(10003));
        QVERIFY(reported.size() > 2);
        QCOMPARE(reported.last(), total);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        verifyAgrees(t.connection);
        QCOMPARE(search::matchingKeys(t.connection, "客户999").size(), size_t(11));
        // The database report does not list the index's tables.
        QCOMPARE(tableNames(t.connection, true, true, NameScope::Own),
                 (QStringList{"MyTable", "MyTable_Admin"}));
    }

    void cancelledBuildLeavesTheFileAsItWas() {
        CustomerTable t;
        t.connection.execSQL("BEGIN");
        for (int i = 0; i < 10000; ++i)
            t.insert(customer(QStringLiteral("客户%1").arg(i), "张三", QString::number(i)));
        t.connection.execSQL("COMMIT");
        int calls = 0;
        QVERIFY(!search::buildIndex(t.connection, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(search::indexState(t.connection), search::IndexState::Missing);
        QCOMPARE(t.connection.execSQLScalar("SELECT count(*) FROM MyTable"),
                 QStringLiteral("10000"));
        // Changes still work, and the filter still answers by reading.
        t.insert(customer("天河新店", "张三", "5678"));
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"天河新店"});
    }

    // Built in steps while the records change behind the build's place, ahead
    // of it and across it: the finished index agrees with the records.
    void changesDuringABuildInStepsAreKept_data() {
        QTest::addColumn<bool>("deleteAllMidway");
        QTest::newRow("changes") << false;
        QTest::newRow("and every record deleted at once") << true;
    }
    void changesDuringABuildInStepsAreKept() {
        QFETCH(bool, deleteAllMidway);
        CustomerTable t;
        for (int i = 1; i <= 12; ++i)
            t.insert(customer(QStringLiteral("天河%1号公司").arg(i), "张三", QString::number(i)));
        Connection& c = t.connection;
        search::beginBuild(c);
        QCOMPARE(search::indexState(c), search::IndexState::Building);
        search::BuildStep step = search::continueBuild(c, 4);  // keys 1 to 4
        QCOMPARE(step.done, qint64(4));
        QCOMPARE(step.total, qint64(12));
        QVERIFY(!step.finished);
        // While building, the filter reads the records.
        QCOMPARE(filtered(c, "天河1").size(), qsizetype(4));
        for (const char* sql : {
                 "UPDATE MyTable SET 客户名称 = '改名后的公司' WHERE 序号 = 2",
                 "UPDATE MyTable SET 客户名称 = '新天河商行' WHERE 序号 = 8",
                 "DELETE FROM MyTable WHERE 序号 = 3",
                 "DELETE FROM MyTable WHERE 序号 = 9",
                 "UPDATE MyTable SET 序号 = 50 WHERE 序号 = 1",
                 "UPDATE MyTable SET 序号 = 3 WHERE 序号 = 6",
                 "UPDATE OR REPLACE MyTable SET 序号 = 4 WHERE 序号 = 7",
             })
            c.execSQL(QString::fromUtf8(sql));
        step = search::continueBuild(c, 4);
        t.insert(customer("营销新店", "赵六", "5678"));
        if (deleteAllMidway)
            search::withIndexCleared(c, [&] { c.execSQL("DELETE FROM MyTable WHERE 序号 > 10"); });
        while (!step.finished) step = search::continueBuild(c, 4);
        c.execSQL("UPDATE MyTable SET 联系人 = '张珊' WHERE 序号 = 5");
        verifyAgrees(c);
    }

    // Steps of one record each: the build moves hundreds of small segments out
    // of the table's way and merges them at the end; the index still agrees,
    // and keeps agreeing through the changes after it.
    void manySmallStepsAreMergedAtTheEnd() {
        CustomerTable t;
        Connection& c = t.connection;
        c.execSQL("BEGIN");
        for (int i = 0; i < 520; ++i)
            t.insert(customer(QStringLiteral("天河%1号").arg(i), "张三", QString::number(i)));
        c.execSQL("COMMIT");
        search::beginBuild(c);
        int steps = 0;
        while (!search::continueBuild(c, 1).finished) ++steps;
        QVERIFY(steps > 520);
        QCOMPARE(search::matchingKeys(c, "天河51").size(), size_t(11));
        for (int i = 0; i < 40; ++i)
            t.insert(customer(QStringLiteral("新天河%1").arg(i), "李四", "5678"));
        t.remove(5);
        verifyAgrees(c);
    }

    void outdatedIndexIsBuiltAgain() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        t.connection.execSQL("UPDATE search_index_version SET version = 0");
        QCOMPARE(search::indexState(t.connection), search::IndexState::Outdated);
        // An outdated index is not trusted: the records are read.
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"广州天河明珠贸易有限公司"});
        QVERIFY(search::buildIndex(t.connection));
        verifyAgrees(t.connection);
    }

    // Another tool holding the key changes customers while the program is
    // closed; the program changes one more before its first filter. The
    // filter then finds exactly what the records hold.
    void changesByAnotherToolAreTakenIn_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QStringList>("found");
        const QStringList guangzhou{"广州天河明珠贸易有限公司"};
        QTest::newRow("added") << "INSERT INTO MyTable(客户名称, 联系人, 联系方式) "
                                  "VALUES('天河新店', '赵六', '5678');"
                               << "天河" << QStringList{"广州天河明珠贸易有限公司", "天河新店"};
        QTest::newRow("renamed") << "UPDATE MyTable SET 客户名称 = '东方红商店' WHERE 序号 = 1;"
                                 << "dfh" << QStringList{"东方红商店"};
        QTest::newRow("new key") << "UPDATE MyTable SET 序号 = 100 WHERE 序号 = 2;"
                                 << "盛世" << QStringList{"盛世小卖部"};
        QTest::newRow("deleted") << "DELETE FROM MyTable WHERE 序号 = 1;"
                                 << "天河" << QStringList();
        QTest::newRow("replaced") << "INSERT OR REPLACE INTO MyTable(序号, 客户名称) "
                                     "VALUES(1, '东方红商店');"
                                  << "天河" << QStringList();
        QTest::newRow("moved onto a taken key")
            << "UPDATE OR REPLACE MyTable SET 序号 = 3 WHERE 序号 = 1;"
            << "新锐" << QStringList();
        QTest::newRow("changed, gone and back")
            << "UPDATE MyTable SET 客户名称 = '甲' WHERE 序号 = 1; UPDATE MyTable SET 客户名称 = "
               "'乙' WHERE 序号 = 1; DELETE FROM MyTable WHERE 序号 = 1; INSERT INTO "
               "MyTable(序号, 客户名称) VALUES(1, '东方红商店');"
            << "天河" << QStringList();
        QTest::newRow("every record") << "DELETE FROM MyTable;"
                                      << "公司" << QStringList();
        QTest::newRow("in a transaction rolled back") << "BEGIN; DELETE FROM MyTable; ROLLBACK;"
                                                      << "天河" << guangzhou;
    }
    void changesByAnotherToolAreTakenIn() {
        QFETCH(QString, sql);
        QFETCH(QString, probe);
        QFETCH(QStringList, found);
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        t.connection.close();
        const ShellRun run = runSqlcipherShell(t.dir.databaseFile(), "807392", sql);
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        t.connection.execSQL("UPDATE MyTable SET 联系人 = '钱七' WHERE 序号 = 2");
        QCOMPARE(filtered(t.connection, probe), found);
        verifyAgrees(t.connection);
        // Kept from here on too, by either.
        t.insert(customer("天河二店", "张三", "5678"));
        t.connection.close();
        QCOMPARE(runSqlcipherShell(t.dir.databaseFile(), "807392",
                                   "UPDATE MyTable SET 备注 = '改名后' WHERE 序号 = 3;")
                     .errors,
                 QString());
        verifyAgrees(t.connection);
    }

    void takingInManyChangesReportsProgressAndCanBeCancelled() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        t.connection.close();
        QCOMPARE(runSqlcipherShell(t.dir.databaseFile(), "807392",
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                   "n WHERE i < 10000) INSERT INTO MyTable(客户名称) SELECT "
                                   "'客户' || i FROM n; DELETE FROM MyTable WHERE 序号 = 1;")
                     .errors,
                 QString());
        QCOMPARE(search::catchUp(t.connection, [](qint64, qint64) { return false; }),
                 search::IndexState::Outdated);
        // Cancelled: nothing taken in, nothing lost; the next one does it all.
        QList<qint64> reported;
        qint64 total = 0;
        QCOMPARE(search::catchUp(t.connection,
                                 [&](qint64 done, qint64 all) {
                                     reported << done;
                                     total = all;
                                     return true;
                                 }),
                 search::IndexState::Current);
        QVERIFY(total >= 10001);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()) && reported.last() <= total);
        QCOMPARE(search::matchingKeys(t.connection, "客户999").size(), size_t(11));
        verifyAgrees(t.connection);

        // A filter takes many changes in itself rather than read them all.
        t.connection.close();
        QCOMPARE(runSqlcipherShell(t.dir.databaseFile(), "807392",
                                   "UPDATE MyTable SET 客户名称 = '新' || 客户名称 WHERE 序号 % 4 "
                                   "= 0;")
                     .errors,
                 QString());
        QCOMPARE(filtered(t.connection, "新客户999"), (QStringList{"新客户9993", "新客户9997"}));
        QCOMPARE(t.connection.execSQLScalar("SELECT count(*) FROM search_index_pending"),
                 QStringLiteral("0"));
        verifyAgrees(t.connection);
    }

    void olderTriggersAreReplacedKeepingTheIndex() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        // As an earlier version left the file: triggers that call the
        // program's own functions, and no notes.
        for (
            const char* sql : {
                "DROP TRIGGER search_index_note_replaced",
                "DROP TRIGGER search_index_note_insert",
                "DROP TRIGGER search_index_note_delete",
                "DROP TRIGGER search_index_note_update_before",
                "DROP TRIGGER search_index_note_update_after",
                "DROP VIEW search_index_source",
                "DROP TABLE search_index_pending",
                "DROP TABLE search_index_pause",
                "CREATE VIEW search_index_source AS SELECT 序号 AS rowid, "
                "search_index_terms(客户名称,联系人,联系方式,职位,客户渠道,类型,企业类别,行业类别,"
                "级别,备注) AS terms FROM MyTable",
                "CREATE TRIGGER search_index_insert AFTER INSERT ON MyTable WHEN NOT "
                "search_index_paused() BEGIN INSERT INTO search_index(docid, terms) "
                "VALUES(new.序号, search_index_terms(new.客户名称,new.联系人,new.联系方式,"
                "new.职位,new.客户渠道,new.类型,new.企业类别,new.行业类别,new.级别,new.备注)); END",
                "CREATE TRIGGER search_index_delete BEFORE DELETE ON MyTable WHEN NOT "
                "search_index_paused() BEGIN DELETE FROM search_index WHERE docid = old.序号; END",
                "CREATE TRIGGER search_index_update_before BEFORE UPDATE ON MyTable WHEN NOT "
                "search_index_paused() BEGIN DELETE FROM search_index WHERE docid = old.序号; END",
                "CREATE TRIGGER search_index_update_after AFTER UPDATE ON MyTable WHEN NOT "
                "search_index_paused() BEGIN INSERT INTO search_index(docid, terms) "
                "VALUES(new.序号, search_index_terms(new.客户名称,new.联系人,new.联系方式,"
                "new.职位,new.客户渠道,new.类型,new.企业类别,new.行业类别,new.级别,new.备注)); END",
            })
            t.connection.execSQL(QString::fromUtf8(sql));
        t.insert(customer("天河新店", "赵六", "5678"));
        QCOMPARE(search::indexState(t.connection), search::IndexState::Outdated);
        t.connection.close();
        // Such triggers stop the shell, which lacks those functions.
        QVERIFY(runSqlcipherShell(t.dir.databaseFile(), "807392",
                                  "UPDATE MyTable SET 客户名称 = '东方红商店' WHERE 序号 = 1;")
                    .errors.contains(QStringLiteral("no such function")));
        QCOMPARE(search::catchUp(t.connection), search::IndexState::Current);
        t.connection.close();
        // The shell can change customers now.
        const ShellRun run =
            runSqlcipherShell(t.dir.databaseFile(), "807392",
                              "UPDATE MyTable SET 客户名称 = '东方红商店' WHERE 序号 = 1;");
        QCOMPARE(run.errors, QString());
        QCOMPARE(filtered(t.connection, "天河"), QStringList{"天河新店"});
        verifyAgrees(t.connection);
    }

    // The index built in the background writes through a connection of its
    // own: a change of the window's connection that comes while a step holds
    // the file waits for the step and is kept, rather than fail.
    void aChangeWaitsForABackgroundStep() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        Connection worker(QStringLiteral("SearchIndexBuild"));
        worker.setConnectionString(schema::connectionString(t.dir.databaseFile()));
        worker.addParam(schema::passwordParam(QStringLiteral("807392")));
        worker.open();
        std::promise<void> holding;
        std::thread step([&] {
            engine::BackgroundTurn turn;
            worker.execSQL("BEGIN IMMEDIATE");
            worker.execSQL("UPDATE search_index_pause SET paused = 0");
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            worker.execSQL("COMMIT");
        });
        holding.get_future().wait();
        QVERIFY_THROWS_NO_EXCEPTION(t.insert(customer("天河新店", "赵六", "5678")));
        step.join();
        worker.close();
        QCOMPARE(filtered(t.connection, "天河"),
                 (QStringList{"广州天河明珠贸易有限公司", "天河新店"}));
        verifyAgrees(t.connection);
    }

    void changesThroughAnotherConnectionAreKept() {
        CustomerTable t;
        fillSome(t);
        QVERIFY(search::buildIndex(t.connection));
        Connection other(QStringLiteral("FDConnection2admin"));
        other.setConnectionString(schema::connectionString(t.dir.databaseFile()));
        other.addParam(schema::passwordParam(QStringLiteral("807392")));
        other.execSQL("UPDATE MyTable SET 客户名称 = '天河二店' WHERE 序号 = 2");
        other.close();
        QCOMPARE(filtered(t.connection, "天河"),
                 (QStringList{"广州天河明珠贸易有限公司", "天河二店"}));
        verifyAgrees(t.connection);
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "test_search_index.moc"
