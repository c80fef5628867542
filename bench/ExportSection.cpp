// The spreadsheet export as 导出Excel runs it: the list from its first record,
// every cell handed to our spreadsheet application (WorkbookWriter), then
// saved; once detached, and once through the window's path, with the grid's
// model and a QTableView attached (offscreen) and the progress reporter that
// keeps the window alive. The newest 65,535 records (all an .xls sheet holds
// below its header) go to .xls, all records to .xlsx; each time is set against
// R, the raw sqlite3_step read of the same records.
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "Error.h"
#include "ListExport.h"
#include "Measure.h"
#include "ProgressReporter.h"
#include "Query.h"
#include "SpreadsheetFormat.h"
#include "WorkbookWriter.h"

namespace corvane::bench {

namespace {

const QString kTable =
    QStringLiteral("Spreadsheet export (WorkbookWriter) against R of the same records");

constexpr int kXlsRecords = kXlsMaxRows - 1;

// The steps of the command from the new workbook to the quit, on a list that
// is open, through the window's own writer. Returns the records written.
qint64 exportList(Query& list, SpreadsheetApp& app, const QString& path,
                  const ExportProgress& progress = {}) {
    app.newWorkbook();
    app.setVisible(false);
    list.first();
    const int records = list.recordCount();
    if (!isXlsxPath(path) && records + 1 > kXlsMaxRows)
        throw Error(QStringLiteral("too many records for .xls: %1").arg(records));
    if (!writeListToWorkbook(list, app, path, progress))
        throw Error(QStringLiteral("export stopped"));
    app.closeWorkbook(false);
    app.quit();
    return records;
}

QString mebibytes(double bytes) {
    return QStringLiteral("%1 MiB").arg(bytes / 1048576.0, 0, 'f', 1);
}

struct ExportFigures {
    std::vector<double> raw, times, windowTimes;
    qint64 peakKiB = 0;        // the highest peak resident size of the runs
    qint64 peakGrowthKiB = 0;  // the most it rose above the resident size before a run
    qint64 textBytes = 0;
    qint64 fileBytes = 0;
    int records = 0;
};

ExportFigures measureExport(BenchContext& c, const QString& sql, const QStringList& values,
                            const QString& fileName) {
    ExportFigures f;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(fileName);
    for (int run = 0; run < c.runs; ++run) {
        f.raw.push_back(rawRead(c.connection, sql, values));
        Query list(QStringLiteral("FDQuery1"), &c.connection);
        f.records = openCustomerList(list, sql, values);
        if (!list.listsByKeys()) std::fprintf(stderr, "  the list is not listed by keys\n");
        resetPeakMemory();
        const qint64 before = processMemory().currentKiB;
        f.times.push_back(secondsOf([&] {
            WorkbookWriter excel;
            f.textBytes = exportList(list, excel, path);
        }));
        QFile::remove(path);
        {
            // The window's path: the grid attached and following the list.
            CustomerListModel model(&list);
            QTableView grid;
            grid.setModel(&model);
            bindGridToQuery(&grid, &list);
            grid.resize(875, 246);
            grid.show();
            f.windowTimes.push_back(secondsOf([&] {
                WorkbookWriter excel;
                ProgressReporter progress(&grid, QStringLiteral("导出Excel"), QString());
                exportList(list, excel, path, [&](qint64 done, qint64 total) {
                    return progress.advance(done, total);
                });
            }));
        }
        const ProcessMemory memory = processMemory();
        f.peakKiB = std::max(f.peakKiB, memory.peakKiB);
        f.peakGrowthKiB = std::max(f.peakGrowthKiB, memory.peakKiB - before);
        f.fileBytes = QFileInfo(path).size();
        QFile::remove(path);
    }
    return f;
}

void report(BenchContext& c, const QString& what, const ExportFigures& f) {
    const double raw = median(f.raw);
    c.results.add(kTable, what + QStringLiteral(": records"), c.records,
                  QString::number(f.records));
    c.results.add(kTable, what + QStringLiteral(": R of these records"), c.records,
                  formatSeconds(raw));
    c.results.add(kTable, what + QStringLiteral(": export, detached"), c.records,
                  formatAgainst(median(f.times), raw));
    c.results.add(kTable,
                  what + QStringLiteral(": export through the window (goal ≤ 1.5 × detached)"),
                  c.records,
                  QStringLiteral("%1 (%2 × detached)")
                      .arg(formatAgainst(median(f.windowTimes), raw))
                      .arg(median(f.windowTimes) / std::max(1e-9, median(f.times)), 0, 'f', 2));
    c.results.add(kTable, what + QStringLiteral(": peak resident (rise during the export)"),
                  c.records,
                  QStringLiteral("%1 (+%2)")
                      .arg(mebibytes(f.peakKiB * 1024.0), mebibytes(f.peakGrowthKiB * 1024.0)));
    c.results.add(kTable, what + QStringLiteral(": file"), c.records,
                  mebibytes(double(f.fileBytes)));
}

}  // namespace

void runExportSection(BenchContext& c) {
    // The newest records, as the top of the all-records list shows them.
    const qint64 skipped = std::max<qint64>(0, c.records - kXlsRecords);
    const QString newest =
        QStringLiteral("SELECT * FROM MyTable WHERE 序号 > ? ORDER BY 序号 desc");
    report(c, QStringLiteral(".xls, newest ≤ 65,535"),
           measureExport(c, newest, {QString::number(skipped)}, QStringLiteral("导出数据.xls")));
    // Records scattered over the file: the newest 跟进中 records, as many as a
    // sheet holds.
    const QString following =
        QStringLiteral("SELECT * FROM MyTable WHERE 类型 =\"跟进中\" AND 序号 > ?");
    const QString below =
        c.connection
            .execSQLScalar(QStringLiteral("SELECT 序号 - 1 FROM MyTable WHERE 类型 "
                                          "=\"跟进中\" ORDER BY 序号 DESC LIMIT 1 "
                                          "OFFSET %1")
                               .arg(kXlsRecords - 1))
            .value_or(QStringLiteral("0"));
    report(c, QStringLiteral(".xls, 跟进中 scattered ≤ 65,535"),
           measureExport(c, following, {below}, QStringLiteral("跟进中.xls")));
    report(c, QStringLiteral(".xlsx, all records"),
           measureExport(c, customerlist::kAllRecords, {}, QStringLiteral("导出数据.xlsx")));
}

}  // namespace corvane::bench
