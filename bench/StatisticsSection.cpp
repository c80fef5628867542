// The customer overview (客户统计) against R: the counts it shows, with and
// without the indexes it counts with; what those indexes cost to create on an
// existing file (the one-time step after log-in) and in file size; and the
// customer list with them in place.
#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerData.h"
#include "CustomerList.h"
#include "CustomerIndexes.h"
#include "CustomerStatistics.h"
#include "Measure.h"
#include "Query.h"

namespace corvane::bench {

namespace {

const QString kTable = QStringLiteral("Customer overview (客户统计) against R");

// The newest edit time of the generated records is in 2023: count from then.
const QDateTime kNow(QDate(2023, 12, 28), QTime(23, 59, 59));

std::vector<double> timeStatistics(BenchContext& c, CustomerStatistics& s) {
    std::vector<double> times;
    for (int run = 0; run < c.runs; ++run)
        times.push_back(secondsOf([&] { s = readCustomerStatistics(c.connection, kNow); }));
    return times;
}

double fileMiB(const Connection& connection) {
    return QFileInfo(connection.databaseFile()).size() / 1048576.0;
}

void dropIndexes(Connection& connection) {
    for (const QString& sql : statistics::kCreateIndexes) {
        const QString name = sql.section(u' ', 5, 5);  // CREATE INDEX IF NOT EXISTS <name> ON ...
        connection.execSQL(QStringLiteral("DROP INDEX IF EXISTS ") + name);
    }
}

}  // namespace

void runStatisticsSection(BenchContext& c) {
    std::vector<double> raw;
    for (int run = 0; run < c.runs; ++run)
        raw.push_back(
            rawRead(c.connection, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc")));
    const double r = median(raw);
    auto add = [&](const QString& row, const QString& cell) {
        c.results.add(kTable, row, c.records, cell);
    };

    dropIndexes(c.connection);
    const double sizeBefore = fileMiB(c.connection);
    CustomerStatistics s;
    // Without the indexes every count decrypts the whole table: fewer runs.
    BenchContext once = c;
    once.runs = std::min(c.runs, 3);
    add(QStringLiteral("whole tab's counts, no overview indexes"),
        formatAgainst(median(timeStatistics(once, s)), r));

    const double build = secondsOf([&] { customerindexes::createMissing(c.connection); });
    add(QStringLiteral("creating the 4 indexes on an existing file (once)"), formatSeconds(build));
    add(QStringLiteral("file size without → with them"),
        QStringLiteral("%1 → %2 MiB")
            .arg(sizeBefore, 0, 'f', 0)
            .arg(fileMiB(c.connection), 0, 'f', 0));

    add(QStringLiteral("whole tab's counts (shipped indexes)"),
        formatAgainst(median(timeStatistics(c, s)), r));
    qint64 statuses = 0;
    for (const ValueCount& v : s.byStatus) statuses += v.count;
    if (s.total != c.records || statuses != c.records)
        std::fprintf(stderr, "overview counts do not add up: %lld\n",
                     static_cast<long long>(s.total));
    add(QStringLiteral("bars: channels / levels / industries"), QStringLiteral("%1 / %2 / %3")
                                                                    .arg(s.byChannel.size())
                                                                    .arg(s.byLevel.size())
                                                                    .arg(s.byIndustry.size()));

    // A change command with every index in place, and the list after it.
    std::vector<double> insert, listing;
    Query query(QStringLiteral("FDQuery1"), &c.connection);
    for (int run = 0; run < c.runs; ++run) {
        insert.push_back(secondsOf([&] {
            c.connection.execSQL(customerchanges::kInsert, customerRecord(c.records + run));
        }));
        listing.push_back(secondsOf([&] {
            openCustomerList(query, customerlist::kAllRecords);
            for (int field = 0; field < query.fieldCount(); ++field) query.text(0, field);
        }));
        query.close();
    }
    c.connection.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > ?"),
                         {QString::number(c.records)});
    add(QStringLiteral("one 添加 with all eight indexes"), formatAgainst(median(insert), r));
    add(QStringLiteral("all-records listing with them"), formatAgainst(median(listing), r));
}

}  // namespace corvane::bench
