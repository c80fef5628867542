// The filter box and the column sort against R, on a file of their own with
// the same records (so the index's size is measured against MyTable alone):
// building the index from nothing in one transaction, then again in the
// background as the window does it after log-in (until it is ready, and what
// a 添加 meanwhile waits), its size, filters of one, two and three words as
// the user types them into an open all-records list (the grid's typing pause
// comes on top of each), the 客户名称 and 联系人 sorts, and 添加 and 编辑 with
// the index kept against the same changes without it.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerData.h"
#include "CustomerFilter.h"
#include "CustomerList.h"
#include "CustomerView.h"
#include "Measure.h"
#include "Query.h"
#include "Schema.h"
#include "SearchIndex.h"
#include "SearchIndexBuild.h"
#include "SortKeyTable.h"

namespace corvane::bench {

namespace {

const QString kTable = QStringLiteral("Filter and sort (search index) against R");

constexpr int kVisibleRows = 50;

qint64 usedBytes(Connection& c) {
    const auto pragma = [&](const char* name) {
        return c.execSQLScalar(QStringLiteral("PRAGMA ") + QLatin1String(name))
            .value_or(QString())
            .toLongLong();
    };
    return (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
}

QString mib(qint64 bytes) { return QStringLiteral("%1 MiB").arg(bytes / 1048576.0, 0, 'f', 1); }

// What the window does when the filter or the sort changes: the open list
// takes the view, the status bar its count, the grid its top rows.
double showView(Query& query, Connection& c, const CustomerViewSettings& viewSettings, int& shown) {
    const double seconds = secondsOf([&] {
        query.setKeyView(customerView(c, viewSettings));
        shown = query.recordCount();
        const QString count = countText(shown);
        for (int row = 0; row < std::min(shown, kVisibleRows); ++row)
            for (int field = 0; field < query.fieldCount(); ++field) query.text(row, field);
        if (count.isEmpty()) std::fprintf(stderr, "no count\n");
    });
    query.setKeyView({});
    return seconds;
}

double addOne(Connection& c, qint64 i) {
    QStringList values = customerRecord(i);
    return secondsOf([&] { c.execSQL(customerchanges::kInsert, values); });
}

// The build the window starts after log-in, on a worker thread with its own
// connection, until the index is ready; meanwhile a 添加 now and then, as a
// user might make them, each timed until its statement is through.
struct BackgroundBuild {
    double loginShare = 0;  // the log-in's part: check, list shown, build started
    double seconds = 0;
    std::vector<double> adds;
};

BackgroundBuild buildInBackground(Connection& c, const QString& password, qint64 firstRecord) {
    BackgroundBuild result;
    SearchIndexBuild build;
    const auto start = std::chrono::steady_clock::now();
    result.loginShare = secondsOf([&] {
        if (!searchIndexNeedsBuild(nullptr, c)) std::fprintf(stderr, "  no build needed?\n");
        Query list(QStringLiteral("FDQuery1"), &c);
        openCustomerList(list, customerlist::kAllRecords);
        const int shown = list.recordCount();
        for (int row = 0; row < std::min(shown, kVisibleRows); ++row)
            for (int field = 0; field < list.fieldCount(); ++field) list.text(row, field);
        list.close();
        build.start(c.databaseFile(), password);
    });
    auto lastAdd = start;
    qint64 next = firstRecord;
    while (build.isRunning()) {
        QCoreApplication::processEvents();
        const auto now = std::chrono::steady_clock::now();
        if (result.adds.size() < 15 && now - lastAdd > std::chrono::milliseconds(300)) {
            result.adds.push_back(addOne(c, next++));
            lastAdd = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    result.seconds = elapsed.count();
    return result;
}

// Renames a record spread over the table.
double editOne(Connection& c, qint64 records, int i) {
    const QString key = QString::number((qint64(i) * 7919) % records + 1);
    const QString name = QStringLiteral("改名%1").arg(i);
    return secondsOf([&] {
        c.execSQL(QStringLiteral("UPDATE MyTable SET 客户名称 = ? WHERE 序号 = ?"), {name, key});
    });
}

}  // namespace

void runSearchSection(BenchContext& context) {
    QTemporaryDir dir;
    Connection c;
    c.setConnectionString(schema::connectionString(
        QDir(dir.path()).filePath(QString::fromUtf16(schema::kDatabaseFileName))));
    c.addParam(context.connection.params().last());
    createCustomers(c, context.records);
    const qint64 tableBytes = usedBytes(c);
    // As the program ships them: created with the tables.
    for (const QString& sql : schema::customerIndexes()) c.execSQL(sql);

    std::vector<double> raws;
    for (int run = 0; run < context.runs; ++run)
        raws.push_back(rawRead(c, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc")));
    const double raw = median(raws);
    const auto add = [&](const QString& row, const QString& cell) {
        context.results.add(kTable, row, context.records, cell);
    };
    add(QStringLiteral("R: raw sqlite3_step, all columns as text"), formatSeconds(raw));

    const qint64 before = usedBytes(c);
    int reports = 0;
    const double build = secondsOf([&] {
        search::buildIndex(c, [&](qint64, qint64) {
            ++reports;
            return true;
        });
    });
    const qint64 indexBytes = usedBytes(c) - before;
    add(QStringLiteral("building the index from nothing in one transaction (progress reports)"),
        formatAgainst(build, raw) + QStringLiteral(" (%1)").arg(reports));

    // As after the log-in on a file without the index: the list is shown at
    // once, the index is built behind it. The filters below use this one.
    search::dropIndex(c);
    const QString password = c.param(QStringLiteral("Password"));
    const BackgroundBuild background = buildInBackground(c, password, context.records + 1000);
    if (search::indexState(c) != search::IndexState::Current)
        std::fprintf(stderr, "  the background build did not finish\n");
    add(QStringLiteral("log-in on a file without it: check, count + first 50 rows, build started"),
        formatAgainst(background.loginShare, raw));
    add(QStringLiteral("building the index in the background, until it is ready"),
        formatAgainst(background.seconds, raw));
    add(QStringLiteral("添加 during that build: median / slowest (%1)").arg(background.adds.size()),
        QStringLiteral("%1 / %2").arg(
            formatSeconds(median(background.adds)),
            formatSeconds(background.adds.empty() ? 0
                                                  : *std::max_element(background.adds.begin(),
                                                                      background.adds.end()))));
    search::catchUp(c);
    add(QStringLiteral("size of MyTable / of the index"),
        QStringLiteral("%1 / %2 (%3 ×)")
            .arg(mib(tableBytes), mib(indexBytes))
            .arg(double(indexBytes) / tableBytes, 0, 'f', 2));

    Query query(QStringLiteral("FDQuery1"), &c);
    openCustomerList(query, customerlist::kAllRecords);
    // The window reads the listing's keys in slices from the event loop long
    // before anyone has typed a filter.
    query.completeKeys();
    add(QStringLiteral("the grid's typing pause before a filter applies (not in the figures)"),
        QStringLiteral("%1 ms").arg(CustomerFilter::kPauseMs));
    const struct {
        QString row;
        CustomerViewSettings viewSettings;
    } views[] = {
        {QStringLiteral("filter \"天成\" (2 Chinese characters)"),
         {QStringLiteral("天成"), {}, false}},
        {QStringLiteral("filter \"5678\" (4 digits from inside phone numbers)"),
         {QStringLiteral("5678"), {}, false}},
        {QStringLiteral("filter \"gzt\" (3 pinyin initials)"), {QStringLiteral("gzt"), {}, false}},
        {QStringLiteral("filter \"有限公司\" (a common text)"),
         {QStringLiteral("有限公司"), {}, false}},
        {QStringLiteral("filter \"贸易\" (the common industry word)"),
         {QStringLiteral("贸易"), {}, false}},
        {QStringLiteral("filter \"北京\" (a city)"), {QStringLiteral("北京"), {}, false}},
        {QStringLiteral("filter \"贸易 北京\" (two words)"),
         {QStringLiteral("贸易 北京"), {}, false}},
        {QStringLiteral("filter \"北京 贸易 有限公司\" (three words)"),
         {QStringLiteral("北京 贸易 有限公司"), {}, false}},
    };
    for (const auto& view : views) {
        std::vector<double> times;
        int shown = 0;
        for (int run = 0; run < context.runs; ++run)
            times.push_back(showView(query, c, view.viewSettings, shown));
        add(view.row + QStringLiteral(": count + first 50 rows"),
            formatAgainst(median(times), raw) + QStringLiteral(", %1 records").arg(shown));
    }

    // Sorting by reading and collating every name (a file without kept keys)
    // and by the kept collation keys: made once for a file that has none,
    // then a first click reads the whole order from the keys' index (forced
    // here by marking the keys changed), and later clicks walk it.
    for (const QString& column : {QStringLiteral("客户名称"), QStringLiteral("联系人")}) {
        std::vector<double> times;
        int shown = 0;
        for (int run = 0; run < context.runs; ++run)
            times.push_back(showView(query, c, {QString(), column, false}, shown));
        add(QStringLiteral("sort all records by %1 reading and collating the names").arg(column),
            formatAgainst(median(times), raw));
    }
    sortkeys::ensureTables(c);
    const qint64 beforeKeys = usedBytes(c);
    int keyReports = 0;
    const double keys = secondsOf([&] {
        sortkeys::bringUpToDate(c, [&](qint64, qint64) {
            ++keyReports;
            return true;
        });
    });
    add(QStringLiteral("making the sort keys from nothing (progress reports)"),
        formatAgainst(keys, raw) + QStringLiteral(" (%1)").arg(keyReports));
    add(QStringLiteral("size of the sort keys with their indexes"), mib(usedBytes(c) - beforeKeys));
    for (const QString& column : {QStringLiteral("客户名称"), QStringLiteral("联系人")}) {
        std::vector<double> floors, firsts, laters;
        int shown = 0;
        for (int run = 0; run < context.runs; ++run) {
            floors.push_back(rawRead(
                c,
                QStringLiteral("SELECT 序号 FROM MyTable_SortKey ORDER BY %1, 序号").arg(column)));
            c.execSQL(QStringLiteral("UPDATE MyTable_SortKeyState SET generation = random()"));
            firsts.push_back(showView(query, c, {QString(), column, false}, shown));
            laters.push_back(showView(query, c, {QString(), column, true}, shown));
            laters.push_back(showView(query, c, {QString(), column, false}, shown));
        }
        const QString sort = QStringLiteral("sort all records by ") + column;
        add(sort + QStringLiteral(": floor, the keys' index read in order"),
            formatAgainst(median(floors), raw));
        add(sort + QStringLiteral(": first click, count + first 50 rows"),
            formatAgainst(median(firsts), raw) + QStringLiteral(", %1 records").arg(shown));
        add(sort + QStringLiteral(": a later click (either way)"),
            formatAgainst(median(laters), raw));
    }

    // 添加 and 编辑 as the window does them, each a transaction of its own,
    // with the index's triggers noting the record; then the filter with those
    // records read instead of the index, the catch-up that takes them in, and
    // the same changes without the index.
    constexpr int kChanges = 15;
    std::vector<double> addWith, addWithout, editWith, editWithout;
    for (int i = 0; i < kChanges; ++i) {
        addWith.push_back(addOne(c, context.records + i));
        editWith.push_back(editOne(c, context.records, i));
    }
    {
        int shown = 0;
        std::vector<double> times;
        for (int run = 0; run < context.runs; ++run)
            times.push_back(showView(query, c, views[0].viewSettings, shown));
        add(QStringLiteral("filter \"天成\" with %1 changed records noted").arg(2 * kChanges),
            formatAgainst(median(times), raw) + QStringLiteral(", %1 records").arg(shown));
    }
    query.close();
    add(QStringLiteral("taking the %1 noted records into the index").arg(2 * kChanges),
        formatSeconds(secondsOf([&] { search::catchUp(c); })));
    search::dropIndex(c);
    for (int i = 0; i < kChanges; ++i) {
        addWithout.push_back(addOne(c, context.records + kChanges + i));
        editWithout.push_back(editOne(c, context.records, kChanges + i));
    }
    const auto against = [](const std::vector<double>& with, const std::vector<double>& without) {
        return QStringLiteral("%1 / %2 (%3 ×)")
            .arg(formatSeconds(median(with)), formatSeconds(median(without)))
            .arg(median(with) / median(without), 0, 'f', 2);
    };
    add(QStringLiteral("添加 with the index / without it"), against(addWith, addWithout));
    add(QStringLiteral("编辑 of a name with the index / without it"),
        against(editWith, editWithout));
}

}  // namespace corvane::bench
