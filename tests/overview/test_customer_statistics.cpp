// The overview's counts against counts made here, record by record, on small
// fixtures: statuses, the ten largest values and 其他, empty values, recent
// edits, an empty table; and the indexes the counts rely on.
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include "Connection.h"
#include "CustomerIndexes.h"
#include "CustomerStatistics.h"
#include "CustomerTable.h"
#include "Database.h"
#include "OverviewRecords.h"
#include "Schema.h"

using namespace corvane;
using corvane::test::CustomerTable;
using corvane::test::kNow;
using corvane::test::record;

namespace {

QString at(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QList<ValueCount> counts(std::initializer_list<std::pair<const char*, qint64>> items) {
    QList<ValueCount> list;
    for (const auto& [label, count] : items) list.append({QString::fromUtf8(label), count});
    return list;
}

QStringList indexNames(Connection& connection) {
    QStringList names;
    Statement statement(connection,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = 'MyTable' ORDER BY name"));
    while (statement.step()) names << statement.text(0);
    return names;
}

}  // namespace

namespace QTest {
template <>
char* toString(const ValueCount& c) {
    return qstrdup(QStringLiteral("%1=%2").arg(c.label).arg(c.count).toUtf8().constData());
}
}  // namespace QTest

class TestCustomerStatistics : public QObject {
    Q_OBJECT

private slots:
    void emptyTable() {
        CustomerTable table(true);
        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QCOMPARE(s.total, 0);
        QCOMPARE(s.byStatus, counts({{"跟进中", 0}, {"未成交", 0}, {"已成交", 0}, {"其他", 0}}));
        QVERIFY(s.byChannel.isEmpty());
        QVERIFY(s.byLevel.isEmpty());
        QVERIFY(s.byIndustry.isEmpty());
        QCOMPARE(s.editedLast7Days, 0);
        QCOMPARE(s.editedLast30Days, 0);
    }

    // Statuses compare exactly, as the status listings do; anything else,
    // placeholder, typed text, the word 其他 itself or nothing, is 其他.
    void everyStatus() {
        CustomerTable table(true);
        const QStringList types = {QStringLiteral("跟进中"),    QStringLiteral("跟进中"),
                                   QStringLiteral("跟进中"),    QStringLiteral("未成交"),
                                   QStringLiteral("未成交"),    QStringLiteral("已成交"),
                                   QStringLiteral("客户类型"),  QStringLiteral(" 跟进中"),
                                   QStringLiteral("其他"),      QString(),
                                   QStringLiteral("跟进中\t\t")};  // stored trimmed
        for (const QString& type : types) table.insertValues(record(type));
        table.connection.execSQL(QStringLiteral("UPDATE MyTable SET 类型 = NULL WHERE 类型 = ''"));

        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QCOMPARE(s.total, types.size());
        QCOMPARE(s.byStatus, counts({{"跟进中", 4}, {"未成交", 2}, {"已成交", 1}, {"其他", 4}}));
    }

    // Up to ten values are all shown, largest first, with no 其他; a missing
    // and an empty value share one label.
    void tenValuesOrFewer() {
        CustomerTable table(true);
        const QList<QPair<QString, int>> levels = {
            {QStringLiteral("★"), 1},        {QStringLiteral("★★"), 5},
            {QStringLiteral("★★★"), 3},      {QStringLiteral("★★★★"), 3},
            {QStringLiteral("★★★★★"), 2},    {QStringLiteral("客户级别"), 1},
            {QStringLiteral("十分重要"), 1}, {QString(), 2},
            {QStringLiteral("A"), 1},        {QStringLiteral("B"), 1}};
        for (const auto& [level, n] : levels)
            for (int i = 0; i < n; ++i)
                table.insertValues(record(QStringLiteral("未成交"), QStringLiteral("电话营销"),
                                          QStringLiteral("互联网"), level));
        table.connection.execSQL(
            QStringLiteral("UPDATE MyTable SET 级别 = NULL WHERE 序号 = (SELECT min(序号) FROM "
                           "MyTable WHERE 级别 = '')"));

        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QCOMPARE(s.byLevel, counts({{"★★", 5},
                                    {"★★★", 3},
                                    {"★★★★", 3},
                                    {"★★★★★", 2},
                                    {"（空）", 2},
                                    {"A", 1},
                                    {"B", 1},
                                    {"★", 1},
                                    {"十分重要", 1},
                                    {"客户级别", 1}}));
        QCOMPARE(s.byChannel, counts({{"电话营销", 20}}));
        QCOMPARE(s.byIndustry, counts({{"互联网", 20}}));
    }

    // Beyond ten values the rest is 其他, and records whose value is the word
    // 其他 join it rather than standing beside it under the same label.
    void largestTenAndTheRest() {
        CustomerTable table(true);
        // 12 channels with 13..2 records, and 3 records of the channel 其他.
        table.connection.execSQL(QStringLiteral("BEGIN"));
        for (int v = 0; v < 12; ++v)
            for (int i = 0; i < 13 - v; ++i)
                table.insertValues(
                    record(QStringLiteral("未成交"), QStringLiteral("渠道%1").arg(v)));
        for (int i = 0; i < 3; ++i)
            table.insertValues(record(QStringLiteral("未成交"), QStringLiteral("其他")));
        table.connection.execSQL(QStringLiteral("COMMIT"));

        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QList<ValueCount> expected;
        for (int v = 0; v < 10; ++v) expected.append({QStringLiteral("渠道%1").arg(v), 13 - v});
        expected.append({QStringLiteral("其他"), 3 + 3 + 2});
        QCOMPARE(s.byChannel, expected);
    }

    // A fixture of many records with values drawn at random: every count
    // agrees with a count made here record by record.
    void agreesWithCountingEveryRecord() {
        CustomerTable table(true);
        QRandomGenerator random(16);
        QMap<QString, qint64> channels, industries, levels, statuses;
        qint64 last7 = 0, last30 = 0;
        const int records = 600;
        table.connection.execSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < records; ++i) {
            const QString type =
                QStringList{QStringLiteral("跟进中"), QStringLiteral("未成交"),
                            QStringLiteral("已成交"), QStringLiteral("暂缓")}[random.bounded(4)];
            // Skewed: low numbers are common, so the ranking is mostly clear.
            const QString channel =
                QStringLiteral("渠道%1").arg(random.bounded(1 + random.bounded(25)));
            const QString industry = QStringLiteral("行业%1").arg(random.bounded(8));
            const QString level = QString(1 + random.bounded(5), QChar(u'★'));
            const qint64 minutesAgo = random.bounded(60 * 24 * 40);
            const QDateTime edited = kNow.addSecs(-60 * minutesAgo);
            table.insertValues(record(type, channel, industry, level, at(edited)));
            ++statuses[statistics::kStatuses.contains(type) ? type : QStringLiteral("其他")];
            ++channels[channel];
            ++industries[industry];
            ++levels[level];
            if (edited >= kNow.addDays(-7)) ++last7;
            if (edited >= kNow.addDays(-30)) ++last30;
        }
        table.connection.execSQL(QStringLiteral("COMMIT"));

        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QCOMPARE(s.total, records);
        for (const ValueCount& c : s.byStatus) QCOMPARE(c.count, statuses.value(c.label));
        QCOMPARE(s.editedLast7Days, last7);
        QCOMPARE(s.editedLast30Days, last30);
        checkLargest(s.byChannel, channels, records);
        checkLargest(s.byIndustry, industries, records);
        checkLargest(s.byLevel, levels, records);
        QVERIFY(s.byChannel.size() == 11);  // the fixture has more than ten channels
        QVERIFY(s.byIndustry.size() == 8);
    }

    // Edits within the last 7 and 30 days, bounds included; texts that are no
    // time at all and times far ahead are not recent edits.
    void recentEdits() {
        CustomerTable table(true);
        const QStringList times = {at(kNow),
                                   at(kNow.addSecs(-3600)),
                                   at(kNow.addDays(-7)),
                                   at(kNow.addDays(-7).addSecs(-1)),
                                   at(kNow.addDays(-30)),
                                   at(kNow.addDays(-30).addSecs(-1)),
                                   at(kNow.addDays(-400)),
                                   at(kNow.addDays(3)),
                                   QStringLiteral("编辑时间"),
                                   QString()};
        for (const QString& time : times)
            table.insertValues(record(QStringLiteral("未成交"), QStringLiteral("电话营销"),
                                      QStringLiteral("互联网"), QStringLiteral("★"), time));
        const CustomerStatistics s = readCustomerStatistics(table.connection, kNow);
        QCOMPARE(s.editedLast7Days, 3);
        QCOMPARE(s.editedLast30Days, 5);
    }

    // A new file gets every index with its tables; an older file without
    // them gets them once, and asking again changes nothing.
    void indexes() {
        test::ScratchDir dir;
        Connection created;
        configureConnection(created, dir.databaseFile(), QStringLiteral("807392"));
        createDatabase(created, QStringLiteral("hash"), QDate(2026, 12, 14));
        QStringList expected = {
            QStringLiteral("MyTable_客户名称"), QStringLiteral("MyTable_联系方式"),
            QStringLiteral("MyTable_联系人"),   QStringLiteral("MyTable_类型"),
            QStringLiteral("MyTable_客户渠道"), QStringLiteral("MyTable_级别"),
            QStringLiteral("MyTable_行业类别"), QStringLiteral("MyTable_编辑时间"),
            QStringLiteral("MyTable_序号")};
        expected.sort();
        QCOMPARE(indexNames(created), expected);

        CustomerTable older;  // the tables only
        older.insertValues(record(QStringLiteral("跟进中")));
        customerindexes::createMissing(older.connection);
        customerindexes::createMissing(older.connection);
        QCOMPARE(indexNames(older.connection), expected);
        QCOMPARE(readCustomerStatistics(older.connection, kNow).byStatus.first().count, 1);
    }

    // Building the indexes on a large older file can be stopped: those made
    // stay, the one under way is dropped, and a later call makes the rest.
    void stoppingTheIndexBuild() {
        CustomerTable older;
        older.connection.execSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < 5000; ++i)
            older.insertValues(record(QStringLiteral("跟进中"), QStringLiteral("渠道%1").arg(i)));
        older.connection.execSQL(QStringLiteral("COMMIT"));
        const int all = static_cast<int>(schema::customerIndexes().size());

        // Asked once before each index and again while the engine builds it:
        // the second question about the third index says stop.
        int askedDuringThird = 0;
        const bool finished = customerindexes::createMissing(
            older.connection, [&askedDuringThird, all](int done, int total) {
                return total == all && (done < 2 || ++askedDuringThird < 2);
            });
        QVERIFY(!finished);
        QCOMPARE(askedDuringThird, 2);
        QCOMPARE(indexNames(older.connection).size(), 2);
        QCOMPARE(customerindexes::missing(older.connection).size(), all - 2);
        QVERIFY(older.connection.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable")));

        QVERIFY(customerindexes::createMissing(older.connection, [](int, int) { return true; }));
        QCOMPARE(indexNames(older.connection).size(), all);
        QVERIFY(customerindexes::missing(older.connection).isEmpty());
    }

private:
    // The bars before 其他 are the largest values, each with its own count;
    // 其他 holds the rest of the records.
    static void checkLargest(const QList<ValueCount>& bars, const QMap<QString, qint64>& all,
                             qint64 records) {
        QList<qint64> sizes = all.values();
        std::sort(sizes.begin(), sizes.end(), std::greater<>());
        const bool rest = all.size() > statistics::kLargestValues;
        QCOMPARE(bars.size(), rest ? statistics::kLargestValues + 1 : all.size());
        qint64 shown = 0;
        for (int i = 0; i < bars.size() - (rest ? 1 : 0); ++i) {
            QCOMPARE(bars[i].count, all.value(bars[i].label, -1));
            QCOMPARE(bars[i].count, sizes[i]);
            shown += bars[i].count;
        }
        if (rest) QCOMPARE(bars.last(), (ValueCount{QStringLiteral("其他"), records - shown}));
    }
};

QTEST_GUILESS_MAIN(TestCustomerStatistics)
#include "test_customer_statistics.moc"
