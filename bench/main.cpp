// corvane_bench: the customer list on large encrypted databases, against the
// naive floor R (a raw sqlite3_step loop reading every column of every record
// as text, same file, same connection settings).
//
// Build it optimised and without sanitizers, then run it:
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF
//   cmake --build build-release --target corvane_bench
//   build-release/bench/corvane_bench [--runs K] [--plans] [--only WORD] [N ...]
// N: numbers of customer records (default 10000 100000 1000000); K: timed runs
// per figure, the median is printed (default 5); --plans prints the engine's
// query plans of the key statements; --only runs just the sections whose
// name holds WORD (e.g. --only export). The databases are built in a temporary
// folder (about 300 MB at a million records) and removed at the end.
// The export section writes the newest 65,535 records to .xls and all of them
// to .xlsx, as 导出Excel does, with the peak memory of each export.
// The team server section starts a private PostgreSQL 15 server with
// scripts/team-server.sh, uploads the same records to it and times the list
// over it (skipped when PostgreSQL 15 is not installed).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerData.h"
#include "Measure.h"
#include "Schema.h"

using namespace corvane;
using namespace corvane::bench;

namespace corvane::bench {
void runStatisticsSection(BenchContext& context);  // StatisticsSection.cpp
void runSearchSection(BenchContext& context);      // SearchSection.cpp
void runSafetySection(BenchContext& context);      // SafetySection.cpp
void runImportSection(BenchContext& context);      // ImportSection.cpp
void runFollowUpSection(BenchContext& context);    // FollowUpSection.cpp
void runTeamSection(BenchContext& context);        // TeamSection.cpp
}  // namespace corvane::bench

namespace {

// Each section measures on every database size; add new ones here.
// The maintenance section goes last: it deletes every record.
const Section kSections[] = {
    {"customer list", runListSection},
    {"spreadsheet export", runExportSection},
    {"customer overview", runStatisticsSection},
    {"filter and sort", runSearchSection},
    {"import", runImportSection},
    {"follow-ups", runFollowUpSection},
    {"safety net", runSafetySection},
    {"team server", runTeamSection},
    {"maintenance", runMaintenanceSection},
};

const char kDatabasePassword[] = "807392";

}  // namespace

int main(int argc, char** argv) {
    // The grid is a real QTableView, painted offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    bool showPlans = false;
    QString only;
    QList<qint64> sizes;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = args[++i].toInt(&ok);
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i];
            ok = true;
        } else if (args[i] == QLatin1String("--plans")) {
            ok = true;
            showPlans = true;
        } else {
            const qint64 n = args[i].toLongLong(&ok);
            ok = ok && n > 0;
            if (ok) sizes << n;
        }
        if (!ok || runs < 1) {
            std::fprintf(stderr,
                         "usage: corvane_bench [--runs K] [--plans] [--only WORD] [N ...]\n");
            return 2;
        }
    }
    if (sizes.isEmpty()) sizes = {10000, 100000, 1000000};

    Results results;
    for (qint64 n : sizes) {
        QTemporaryDir dir;
        const QString file =
            QDir(dir.path()).filePath(QString::fromUtf16(schema::kDatabaseFileName));
        Connection connection;
        connection.setConnectionString(schema::connectionString(file));
        connection.addParam(schema::passwordParam(QString::fromLatin1(kDatabasePassword)));
        std::fprintf(stderr, "N = %lld: building the database...\n", static_cast<long long>(n));
        const double build = secondsOf([&] { createCustomers(connection, n); });
        std::fprintf(stderr, "  built in %.1f s\n", build);

        BenchContext context{n, runs, showPlans, connection, results};
        for (const Section& section : kSections) {
            if (!only.isEmpty() && !QString::fromUtf8(section.name).contains(only)) continue;
            std::fprintf(stderr, "  %s...\n", section.name);
            section.run(context);
        }
    }
    std::printf("%s", qPrintable(results.format(sizes)));
    return 0;
}
