// 优化数据库碎片 and 删除数据库所有信息 on the full file, each through the
// store functions the window calls, then the list refreshed and painted as the
// window does it. The file is first completed as the program keeps it (every
// index, the search index, the bin): the compaction copies all of it.
// Delete-all runs last: it empties the file.
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerData.h"
#include "CustomerDeletion.h"
#include "CustomerList.h"
#include "FollowUps.h"
#include "Maintenance.h"
#include "Measure.h"
#include "Query.h"
#include "SearchIndex.h"

namespace corvane::bench {

namespace {

const QString kSummary = QStringLiteral("The window's waits (median; ratio to R)");

QString mebibytes(qint64 kib) { return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 1); }

QString verdict(double value, double goal) {
    return value <= goal ? QStringLiteral("met")
                         : QStringLiteral("missed ×%1").arg(value / goal, 0, 'f', 2);
}

// One compaction, timed step by step.
struct Compaction {
    double total = 0;
    double exporting = 0;  // the copy into the new file
    double checking = 0;   // reading the new file back, synced meanwhile
    double replacing = 0;  // the rename
    qint64 peakRiseKiB = 0;
    qint64 beforeKiB = 0;
    qint64 afterKiB = 0;
};

Compaction compact(const QString& file, const QString& key) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    Compaction c;
    resetPeakMemory();
    c.beforeKiB = processMemory().currentKiB;
    const Clock::time_point start = Clock::now();
    Clock::time_point stepStart = start;
    double* current = nullptr;
    sweepDatabase(file, key, [&](CompactionStep step) {
        if (current) *current = since(stepStart);
        stepStart = Clock::now();
        current = step == CompactionStep::Exporting  ? &c.exporting
                  : step == CompactionStep::Checking ? &c.checking
                                                     : &c.replacing;
    });
    if (current) *current = since(stepStart);
    c.total = since(start);
    const ProcessMemory after = processMemory();
    c.peakRiseKiB = after.peakKiB - c.beforeKiB;
    c.afterKiB = after.currentKiB;
    return c;
}

double medianOf(const std::vector<Compaction>& runs, double Compaction::*field) {
    std::vector<double> values;
    for (const Compaction& c : runs) values.push_back(c.*field);
    return median(values);
}

}  // namespace

void runMaintenanceSection(BenchContext& c) {
    Connection& connection = c.connection;
    const QString file = connection.databaseFile();
    const QString key = connection.param(QStringLiteral("Password"));
    Query list(QStringLiteral("FDQuery1"), &connection);

    const double prepare = secondsOf([&] { completeProgramFile(connection); });
    std::fprintf(stderr, "    file completed as the program keeps it in %.1f s\n", prepare);
    // R on this file, now: the section may run alone.
    std::vector<double> raws;
    for (int i = 0; i < 3; ++i) raws.push_back(rawRead(connection, customerlist::kAllRecords));
    const double r = median(raws);

    // Compaction: the list and the connection let go of the file first, as
    // the window does. It rewrites the whole file: three runs are enough.
    const qint64 sizeBefore = QFileInfo(file).size();
    std::vector<Compaction> runs;
    double relist = 0;
    for (int i = 0; i < std::min(c.runs, 3); ++i) {
        openCustomerList(list, customerlist::kAllRecords);
        list.close();
        connection.close();
        runs.push_back(compact(file, key));
        relist = secondsOf([&] { openCustomerList(list, customerlist::kAllRecords); });
    }
    const qint64 sizeAfter = QFileInfo(file).size();
    const double total = medianOf(runs, &Compaction::total);
    qint64 peakRise = 0;
    for (const Compaction& run : runs) peakRise = std::max(peakRise, run.peakRiseKiB);
    const Compaction& last = runs.back();
    const bool memoryBack = last.afterKiB <= last.beforeKiB + 8 * 1024;

    // Delete-all as the window runs it, with the refresh after it.
    list.setRecNo(10);
    const double deleteAll = secondsOf([&] {
        search::withIndexCleared(connection,
                                 [&connection] { deleteAllCustomers(connection.handle()); });
        list.refresh();
    });

    const auto ratio = [r](double seconds) {
        return QStringLiteral("%1 R").arg(seconds / r, 0, 'f', 2);
    };
    QString table = QStringLiteral(
                        "\n| N = %1: maintenance (R = %2) | time | ratio | goal | |\n"
                        "|---|---|---|---|---|\n")
                        .arg(c.records)
                        .arg(formatSeconds(r));
    table += QStringLiteral(
                 "| 优化数据库碎片 (export, check, sync, rename; median of %1) | %2 | "
                 "%3 | ≤ 5 R | %4 |\n")
                 .arg(runs.size())
                 .arg(formatSeconds(total), ratio(total), verdict(total, 5 * r));
    table += QStringLiteral(
                 "| compaction: export / quick_check beside the sync / rename | %1 / %2 / %3 "
                 "| | | |\n")
                 .arg(formatSeconds(medianOf(runs, &Compaction::exporting)),
                      formatSeconds(medianOf(runs, &Compaction::checking)),
                      formatSeconds(medianOf(runs, &Compaction::replacing)));
    table +=
        QStringLiteral("| compaction: peak rise of resident memory | +%1 | | ≤ 128 MiB | %2 |\n")
            .arg(mebibytes(peakRise))
            .arg(verdict(peakRise, 128 * 1024));
    table +=
        QStringLiteral("| compaction: resident before → after | %1 → %2 | | memory back | %3 |\n")
            .arg(mebibytes(last.beforeKiB), mebibytes(last.afterKiB))
            .arg(memoryBack ? QStringLiteral("met") : QStringLiteral("missed"));
    table += QStringLiteral("| compaction: file size | %1 → %2 | | | |\n")
                 .arg(mebibytes(sizeBefore / 1024), mebibytes(sizeAfter / 1024));
    table += QStringLiteral("| 刷新 after the compaction (new connection) | %1 | %2 | | |\n")
                 .arg(formatSeconds(relist), ratio(relist));
    table += QStringLiteral(
                 "| 删除数据库所有信息 into the bin, with the refresh | %1 | %2 | ≤ 6 R | "
                 "%3 |\n")
                 .arg(formatSeconds(deleteAll), ratio(deleteAll), verdict(deleteAll, 6 * r));
    std::printf("%s", qPrintable(table));
    std::fflush(stdout);

    c.results.add(kSummary, QStringLiteral("优化数据库碎片"), c.records, formatAgainst(total, r));
    c.results.add(kSummary, QStringLiteral("删除数据库所有信息 + refresh"), c.records,
                  formatAgainst(deleteAll, r));
}

}  // namespace corvane::bench
