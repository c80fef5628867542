// The customer list against the naive floor R: a raw sqlite3_step loop that
// reads every column of every record as text.
#include <sqlite3.h>

#include <QFileInfo>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerData.h"
#include "CustomerList.h"
#include "KeyListing.h"
#include "Measure.h"
#include "Query.h"
#include "Schema.h"

namespace corvane::bench {

namespace {

const QString kMainTable = QStringLiteral("Customer list (shipped indexes) against R");
const QString kIndexTable = QStringLiteral("Which indexes pay (median, ratio to R)");
const QString kMemoryTable = QStringLiteral("Memory with the all-records list open");

constexpr int kVisibleRows = 50;

// What the grid does after a listing: read the texts of the rows on screen.
void readRows(const Query& query, int first, int count) {
    qsizetype chars = 0;
    const int end = std::min(query.recordCount(), first + count);
    for (int row = first; row < end; ++row)
        for (int field = 0; field < query.fieldCount(); ++field)
            chars += query.text(row, field).size();
    if (end > first && chars == 0) std::fprintf(stderr, "rows without texts\n");
}

void printPlan(Connection& connection, const QString& sql, const QStringList& values) {
    Statement plan(connection, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    plan.bindTexts(values);
    std::printf("  %s\n", qPrintable(sql));
    while (plan.step()) std::printf("      %s\n", qPrintable(plan.text(plan.columnCount() - 1)));
}

struct IndexSet {
    QString name;
    QStringList statements;  // added to those of the sets before it
};

struct Figures {
    std::vector<double> raw, listing, status, search, refresh, jump;
    int listed = 0, statusListed = 0, searchListed = 0;
};

void measureOnce(BenchContext& c, Query& query, const QString& searchText, Figures& f) {
    f.raw.push_back(
        rawRead(c.connection, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc")));
    f.listing.push_back(secondsOf([&] {
        f.listed = openCustomerList(query, customerlist::kAllRecords);
        readRows(query, 0, kVisibleRows);
    }));
    f.status.push_back(secondsOf([&] {
        f.statusListed = openCustomerList(query, customerlist::kStatusFollowingUp);
        readRows(query, 0, kVisibleRows);
    }));
    f.search.push_back(secondsOf([&] {
        f.searchListed =
            openCustomerList(query, customerlist::kSearch, customerlist::searchValues(searchText));
        readRows(query, 0, kVisibleRows);
    }));

    // A change command: the insert itself is not timed, the refresh and the
    // grid's new look are.
    openCustomerList(query, customerlist::kAllRecords);
    query.setRecNo(std::min(10, query.recordCount() - 1));
    c.connection.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, "
                                        "客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注) "
                                        "VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
                         customerRecord(c.records));
    f.refresh.push_back(secondsOf([&] {
        query.refresh();
        readRows(query, 0, kVisibleRows);
    }));
    c.connection.execSQL(
        QStringLiteral("DELETE FROM MyTable WHERE 序号 = (SELECT max(序号) FROM MyTable)"));

    openCustomerList(query, customerlist::kAllRecords);
    readRows(query, 0, kVisibleRows);
    f.jump.push_back(secondsOf([&] {
        query.last();
        for (int field = 0; field < query.fieldCount(); ++field)
            query.fieldText(query.fieldName(field));
    }));
}

}  // namespace

void runListSection(BenchContext& c) {
    const QStringList all = schema::kCreateCustomerIndexes;
    const QList<IndexSet> sets = {
        {QStringLiteral("no index"), {}},
        {QStringLiteral("客户名称+联系方式+联系人"), all.mid(0, 3)},
        {QStringLiteral("all four (shipped)"), all.mid(3)},
    };
    const QString searchText = customerRecord(c.records / 2).at(0);
    Query query(QStringLiteral("FDQuery1"), &c.connection);
    const QString file = c.connection.databaseFile();

    for (const IndexSet& set : sets) {
        const double build = secondsOf([&] {
            for (const QString& sql : set.statements) c.connection.execSQL(sql);
        });
        // The memory figures belong to the listings, not to building indexes.
        if (&set == &sets.last()) resetPeakMemory();
        const QString row = QStringLiteral(" — ") + set.name;
        if (!set.statements.isEmpty())
            c.results.add(kIndexTable, QStringLiteral("creating the indexes") + row, c.records,
                          formatSeconds(build));
        c.results.add(kIndexTable, QStringLiteral("file size") + row, c.records,
                      QStringLiteral("%1 MiB").arg(QFileInfo(file).size() / 1048576.0, 0, 'f', 1));
        if (c.showPlans) {
            std::printf("\nQuery plans, N = %lld, %s:\n", static_cast<long long>(c.records),
                        qPrintable(set.name));
            for (const QString& sql : {customerlist::kAllRecords, customerlist::kStatusFollowingUp,
                                       customerlist::kSearch}) {
                const QStringList values = sql == customerlist::kSearch
                                               ? customerlist::searchValues(searchText)
                                               : QStringList();
                printPlan(c.connection, KeyListing::plan(sql).keySql, values);
            }
        }

        Figures f;
        for (int run = 0; run < c.runs; ++run) measureOnce(c, query, searchText, f);
        const double raw = median(f.raw);
        const struct {
            QString name;
            const std::vector<double>& times;
        } figures[] = {
            {QStringLiteral("all records, count + first 50 rows"), f.listing},
            {QStringLiteral("status 跟进中 + first 50 rows"), f.status},
            {QStringLiteral("search + first 50 rows"), f.search},
            {QStringLiteral("refresh after an insert + 50 rows"), f.refresh},
            {QStringLiteral("jump to the last row + its texts"), f.jump},
        };
        for (const auto& figure : figures)
            c.results.add(kIndexTable, figure.name + row, c.records,
                          formatAgainst(median(figure.times), raw));
        if (&set != &sets.last()) continue;

        c.results.add(kMainTable, QStringLiteral("R: raw sqlite3_step, all columns as text"),
                      c.records, formatSeconds(raw));
        for (const auto& figure : figures)
            c.results.add(kMainTable, figure.name, c.records,
                          formatAgainst(median(figure.times), raw));
        c.results.add(
            kMainTable, QStringLiteral("records listed: all / 跟进中 / search"), c.records,
            QStringLiteral("%1 / %2 / %3").arg(f.listed).arg(f.statusListed).arg(f.searchListed));
    }

    // The list as the window holds it after a start: all records, the top rows
    // and the last one read.
    openCustomerList(query, customerlist::kAllRecords);
    readRows(query, 0, kVisibleRows);
    readRows(query, query.recordCount() - 1, 1);
    const ProcessMemory memory = processMemory();
    c.results.add(kMemoryTable, QStringLiteral("peak resident (VmHWM) while listing, R included"),
                  c.records, QStringLiteral("%1 MiB").arg(memory.peakKiB / 1024.0, 0, 'f', 1));
    c.results.add(kMemoryTable, QStringLiteral("resident now (VmRSS)"), c.records,
                  QStringLiteral("%1 MiB").arg(memory.currentKiB / 1024.0, 0, 'f', 1));
    c.results.add(
        kMemoryTable, QStringLiteral("the list's own bytes per record"), c.records,
        QStringLiteral("%1 B").arg(double(query.listBytes()) / query.recordCount(), 0, 'f', 2));
}

}  // namespace corvane::bench
