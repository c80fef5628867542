// 优化数据库碎片 and 删除数据库所有信息 on the full file, each through the
// store function the window calls, then the list refreshed and painted as the
// window does it. Delete-all runs last: it empties the file.
#include <QFileInfo>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerList.h"
#include "Maintenance.h"
#include "Measure.h"
#include "Query.h"

namespace corvane::bench {

namespace {

// The store function behind 删除数据库所有信息: point this at it when it moves.
void deleteAllCustomers(Connection& connection) { connection.execSQL(customerchanges::kDeleteAll); }

QString mebibytes(qint64 kib) { return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 1); }

QString verdict(double seconds, double goal) {
    return seconds <= goal ? QStringLiteral("met")
                           : QStringLiteral("missed ×%1").arg(seconds / goal, 0, 'f', 2);
}

}  // namespace

void runMaintenanceSection(BenchContext& c) {
    Connection& connection = c.connection;
    const QString file = connection.databaseFile();
    const QString key = connection.param(QStringLiteral("Password"));
    const double r = c.raw;
    Query list(QStringLiteral("FDQuery1"), &connection);

    // Compaction: the list and the connection let go of the file first.
    openCustomerList(list, customerlist::kAllRecords);
    list.close();
    connection.close();
    resetPeakMemory();
    const qint64 before = processMemory().currentKiB;
    const qint64 sizeBefore = QFileInfo(file).size();
    const double compaction = secondsOf([&] { sweepDatabase(file, key); });
    const ProcessMemory after = processMemory();
    const double relist = secondsOf([&] { openCustomerList(list, customerlist::kAllRecords); });

    // Delete-all, with the refresh after it.
    list.setRecNo(10);
    const double deleteAll = secondsOf([&] {
        deleteAllCustomers(connection);
        list.refresh();
    });

    QString table = QStringLiteral(
                        "\n| N = %1: maintenance | time | ratio | goal | |\n"
                        "|---|---|---|---|---|\n")
                        .arg(c.records);
    table += QStringLiteral(
                 "| 优化数据库碎片 (export into a new file, check, rename) | %1 | %2 R | ≤ "
                 "5 R | %3 |\n")
                 .arg(formatSeconds(compaction))
                 .arg(compaction / r, 0, 'f', 2)
                 .arg(verdict(compaction, 5 * r));
    table +=
        QStringLiteral("| compaction: peak rise of resident memory | +%1 | | ≤ 128 MiB | %2 |\n")
            .arg(mebibytes(after.peakKiB - before))
            .arg(after.peakKiB - before <= 128 * 1024 ? QStringLiteral("met")
                                                      : QStringLiteral("missed"));
    table += QStringLiteral(
                 "| compaction: resident after against before | %1 → %2 | | memory back | "
                 "%3 |\n")
                 .arg(mebibytes(before), mebibytes(after.currentKiB))
                 .arg(after.currentKiB <= before + 8 * 1024 ? QStringLiteral("met")
                                                            : QStringLiteral("missed"));
    table += QStringLiteral("| compaction: file size | %1 → %2 | | | |\n")
                 .arg(mebibytes(sizeBefore / 1024), mebibytes(QFileInfo(file).size() / 1024));
    table += QStringLiteral("| 刷新 after the compaction (new connection) | %1 | %2 R | | |\n")
                 .arg(formatSeconds(relist))
                 .arg(relist / r, 0, 'f', 3);
    table += QStringLiteral("| 删除数据库所有信息 with the refresh | %1 | %2 R | ≤ 6 R | %3 |\n")
                 .arg(formatSeconds(deleteAll))
                 .arg(deleteAll / r, 0, 'f', 2)
                 .arg(verdict(deleteAll, 6 * r));
    std::printf("%s", qPrintable(table));
    std::fflush(stdout);

    const QString summary = QStringLiteral("The window's waits (median; ratio to R)");
    c.results.add(summary, QStringLiteral("优化数据库碎片"), c.records,
                  formatAgainst(compaction, r));
    c.results.add(summary, QStringLiteral("删除数据库所有信息 + refresh"), c.records,
                  formatAgainst(deleteAll, r));
}

}  // namespace corvane::bench
