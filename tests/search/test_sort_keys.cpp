// Sorting by 客户名称 and 联系人 through the collation keys kept in the file:
// the order is always ICU's Chinese collation of the texts as they are now
// (ties by 序号, descending the reverse), whoever changed the records after
// the keys were made — the program or the sqlcipher shell — and keys made by
// another ICU version are made again.
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <QTest>
#include <algorithm>
#include <memory>

#include "Backup.h"
#include "CustomerDeletion.h"
#include "CustomerImport.h"
#include "CustomerTable.h"
#include "ImportPlan.h"
#include "Maintenance.h"
#include "RecycleBin.h"
#include "SchemaUpdate.h"
#include "SortKeyTable.h"
#include "SortKeys.h"

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kKey = QStringLiteral("807392");

// 客户名称 and 联系人 of the fixture: polyphonic characters, Latin letters and
// digits, full-width letters, empty and blank texts, equal texts.
const QList<QPair<QString, QString>> kNames = {
    {"重庆火锅", "长沙"},  {"重要客户", "长度"},  {"长沙贸易", "银行"}, {"长度测量", "行走"},
    {"银行", "重庆"},      {"行走鞋业", "重要"},  {"A1公司", "a2"},     {"a2", "A1公司"},
    {"10号店", "9号店"},   {"9号店", "10号店"},   {"", "  "},           {"  ", ""},
    {"ＡＢＣ贸易", "abc"}, {"abc贸易", "ＡＢＣ"}, {"重庆火锅", "张三"}, {"张三", "重庆"},
};

// ICU's collation for zh, worked out here on its own: compare(), not keys.
class Collation {
public:
    Collation() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status)) qFatal("no ICU collator for zh");
    }
    bool less(const QString& a, const QString& b) const {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString ua(reinterpret_cast<const UChar*>(a.utf16()),
                                    static_cast<int32_t>(a.size()));
        const icu::UnicodeString ub(reinterpret_cast<const UChar*>(b.utf16()),
                                    static_cast<int32_t>(b.size()));
        return collator_->compare(ua, ub, status) == UCOL_LESS;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

// The records' keys in the collation's order of `column` as the file holds
// it now, only those among `keys` when given.
std::vector<qint64> expectedOrder(Connection& c, const QString& column, bool descending,
                                  const std::vector<qint64>* keys = nullptr) {
    static const Collation collation;
    std::vector<std::pair<QString, qint64>> rows;
    {
        Statement read(c, QStringLiteral("SELECT 序号, %1 FROM MyTable").arg(column));
        while (read.step())
            if (!keys || std::count(keys->begin(), keys->end(), read.int64(0)))
                rows.emplace_back(read.isNull(1) ? QString() : read.text(1), read.int64(0));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (collation.less(a.first, b.first)) return true;
        if (collation.less(b.first, a.first)) return false;
        return a.second < b.second;
    });
    std::vector<qint64> order;
    for (const auto& row : rows) order.push_back(row.second);
    if (descending) std::reverse(order.begin(), order.end());
    return order;
}

std::vector<qint64> allKeys(Connection& c) {
    std::vector<qint64> keys;
    Statement read(c, QStringLiteral("SELECT 序号 FROM MyTable ORDER BY 序号 DESC"));
    while (read.step()) keys.push_back(read.int64(0));
    return keys;
}

const QStringList kKeptColumns = {QStringLiteral("客户名称"), QStringLiteral("联系人")};

// What the grid shows, both columns both ways, for the whole list and for
// every other record (as after a filter), and the kept order itself: all the
// collation's.
void verifySorted(Connection& c) {
    QVERIFY(sortkeys::status(c).usable());
    const std::vector<qint64> all = allKeys(c);
    std::vector<qint64> some;
    for (size_t i = 0; i < all.size(); i += 2) some.push_back(all[i]);
    for (const QString& column : kKeptColumns) {
        for (const bool descending : {false, true}) {
            QCOMPARE(sortKeysByColumn(c, all, column, descending),
                     expectedOrder(c, column, descending));
            QCOMPARE(sortKeysByColumn(c, some, column, descending),
                     expectedOrder(c, column, descending, &some));
        }
        // The sorts above took the noted records in: the keys are the
        // collation's, not only the reading way's answer.
        QCOMPARE(sortkeys::status(c).noted, 0);
        QCOMPARE(sortkeys::readOrder(c, column), expectedOrder(c, column, false));
    }
}

// Rows of a sheet already read, as the import takes them.
class ListedRecords : public CustomerRecordSource {
public:
    explicit ListedRecords(QList<QStringList> rows) : rows_(std::move(rows)) {}
    bool next(QStringList& record) override {
        if (next_ >= rows_.size()) return false;
        record = rows_[next_++];
        return true;
    }
    int percentRead() const override { return rows_.isEmpty() ? 100 : 100 * next_ / rows_.size(); }

private:
    QList<QStringList> rows_;
    qsizetype next_ = 0;
};

QStringList importRow(const QString& name, const QString& linkman) {
    QStringList row(importfield::kCount);
    row[importfield::kName] = name;
    row[importfield::kLinkman] = linkman;
    return row;
}

struct Fixture {
    Fixture() {
        for (const auto& [name, linkman] : kNames) {
            Customer customer;
            customer.name = name;
            customer.linkman = linkman;
            table.insert(customer);
        }
        // A record written without the two columns.
        table.connection.execSQL(QStringLiteral("INSERT INTO MyTable(联系方式) VALUES('020-1')"));
        schema::bringUpToDate(table.connection);
    }
    Connection& c() { return table.connection; }
    CustomerTable table;
};

}  // namespace

class TestSortKeys : public QObject {
    Q_OBJECT

private slots:
    // A file that had no keys: they are made once, then every sort follows them.
    void keysAreMadeOnceAndFollowTheCollation() {
        Fixture f;
        QVERIFY(sortkeys::status(f.c()).needsLongWork());
        // Until they are made, the sort reads and collates the texts itself.
        QCOMPARE(sortKeysByColumn(f.c(), allKeys(f.c()), "客户名称", false),
                 expectedOrder(f.c(), "客户名称", false));
        int calls = 0;
        QVERIFY(sortkeys::bringUpToDate(f.c(), [&](qint64, qint64) { return ++calls > 0; }));
        QVERIFY(calls > 0);
        QVERIFY(!sortkeys::status(f.c()).needsLongWork());
        verifySorted(f.c());
    }

    void stoppedBuildLeavesTheFileAsItWas() {
        Fixture f;
        QVERIFY(!sortkeys::bringUpToDate(f.c(), [](qint64, qint64) { return false; }));
        QVERIFY(sortkeys::status(f.c()).needsLongWork());
        QCOMPARE(f.c().execSQLScalar("SELECT count(*) FROM MyTable_SortKey"),
                 std::optional<QString>("0"));
        QCOMPARE(sortKeysByColumn(f.c(), allKeys(f.c()), "联系人", true),
                 expectedOrder(f.c(), "联系人", true));
    }

    // Adding, editing, deleting into the bin, restoring from it, importing,
    // deleting everything and adding anew after the keys were made and an order was
    // read: the next sort is still exactly the collation's.
    void changesByTheProgramAreFollowed() {
        Fixture f;
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());

        Customer added;
        added.name = QStringLiteral("阿里巴巴");
        added.linkman = QStringLiteral("行长");
        const qint64 key = f.table.insert(added);
        verifySorted(f.c());

        f.c().execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '中国银行', 联系人 = '' "
                           "WHERE 客户名称 = '银行'"));
        verifySorted(f.c());

        recyclebin::ensureTable(f.c());
        deleteCustomer(f.c(), QString::number(key));
        deleteCustomer(f.c(), QString::number(key - 3));
        verifySorted(f.c());
        const recyclebin::RestoreResult restored =
            recyclebin::restore(f.c(), recyclebin::keysNewestFirst(f.c()));
        QCOMPARE(restored.restored, 2);
        verifySorted(f.c());

        // An import adding two records and renaming one.
        ListedRecords rows(
            {importRow("厦门行货", "单田芳"), importRow("", "曾小贤"), importRow("朝阳商店", "")});
        ImportPlan plan;
        plan.fates = {rowfate::kNew, rowfate::kNew, key - 1};
        importCustomers(f.c(), rows, plan, DuplicateChoice::Update, QDateTime::currentDateTime(),
                        {});
        verifySorted(f.c());

        deleteAllCustomers(f.c().handle());
        QCOMPARE(f.c().execSQLScalar("SELECT count(*) FROM MyTable_SortKey"),
                 std::optional<QString>("0"));
        // The triggers are back after the deletion.
        f.c().execSQL(QStringLiteral("BEGIN"));
        for (const auto& [name, linkman] : kNames) {
            Customer customer;
            customer.name = linkman;
            customer.linkman = name;
            f.table.insert(customer);
        }
        f.c().execSQL(QStringLiteral("COMMIT"));
        verifySorted(f.c());
    }

    // Another tool holding the key adds, renames, renumbers and deletes records
    // while the program is away: the next sort is still exactly right.
    void changesByTheSqlcipherShellAreFollowed() {
        Fixture f;
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());
        f.c().close();
        const ShellRun run = runSqlcipherShell(
            f.table.dir.databaseFile(), kKey,
            QStringLiteral("INSERT INTO MyTable(客户名称, 联系人) VALUES('长城宽带', '曾经');"
                           "UPDATE MyTable SET 客户名称 = 'Z字头' WHERE 客户名称 = '重要客户';"
                           "UPDATE MyTable SET 联系人 = '单于' WHERE 联系人 = '长沙';"
                           "UPDATE MyTable SET 序号 = 1000 WHERE 客户名称 = '长沙贸易';"
                           "INSERT OR REPLACE INTO MyTable(序号, 客户名称) VALUES(2, '仇先生');"
                           "DELETE FROM MyTable WHERE 客户名称 = 'a2';"));
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        verifySorted(f.c());
    }

    // Keys made by another version of ICU's collation may order differently:
    // they are made again before they serve.
    void keysOfAnotherCollatorVersionAreMadeAgain() {
        Fixture f;
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());
        f.c().execSQL(QStringLiteral("UPDATE MyTable_SortKeyState SET collator = '1.0.0.0'"));
        f.c().execSQL(
            QStringLiteral("UPDATE MyTable_SortKey SET 客户名称 = x'00', 联系人 = x'00'"));
        QVERIFY(sortkeys::status(f.c()).needsLongWork());
        QCOMPARE(sortKeysByColumn(f.c(), allKeys(f.c()), "客户名称", false),
                 expectedOrder(f.c(), "客户名称", false));
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());
    }

    // A backup restored over a file changed since: the sorts are the
    // backup's records', in the collation's order.
    void restoredBackupSortsRight() {
        Fixture f;
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());
        f.c().close();
        const QString backupFile = f.table.dir.path() + QStringLiteral("/备份.sdb");
        backup::writeBackup(f.table.dir.databaseFile(), kKey, backupFile, QStringLiteral("备份"));
        f.c().execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '阿' || 客户名称, 联系人 = ''"));
        verifySorted(f.c());
        f.c().close();
        backup::restoreBackup(backupFile, QStringLiteral("备份").toUtf8(),
                              f.table.dir.databaseFile(), kKey);
        schema::bringUpToDate(f.c());
        QCOMPARE(f.c().execSQLScalar("SELECT count(*) FROM MyTable WHERE 客户名称 LIKE '阿%'"),
                 std::optional<QString>("0"));
        verifySorted(f.c());
    }

    // The compaction copies the keys and the triggers with everything else:
    // the compacted file sorts right and keeps following changes.
    void compactedFileSortsRight() {
        Fixture f;
        QVERIFY(sortkeys::bringUpToDate(f.c()));
        verifySorted(f.c());
        f.c().close();
        sweepDatabase(f.table.dir.databaseFile(), kKey);
        QVERIFY(sortkeys::status(f.c()).usable());
        verifySorted(f.c());
        f.c().execSQL(QStringLiteral("UPDATE MyTable SET 客户名称 = '长安' WHERE 客户名称 = 'a2'"));
        verifySorted(f.c());
    }
};

QTEST_GUILESS_MAIN(TestSortKeys)
#include "test_sort_keys.moc"
