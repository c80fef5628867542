// 导入 as the command runs it, without the window: the scan the preview shows,
// the import in one transaction into an empty database, then the all-records
// listing painted in a grid (the window's model and a QTableView, offscreen). The records of the
// bench's database come from an .xlsx file (written by our export) and from a CSV file; each time
// is set against exporting the same records to .xlsx. Measured up to 100,000 records (a million
// takes minutes a run).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerImport.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "IsolatedSheetReader.h"
#include "Measure.h"
#include "PaintedGrid.h"
#include "Query.h"
#include "Schema.h"
#include "SheetImport.h"
#include "WorkbookWriter.h"

namespace corvane::bench {

namespace {

const QString kTable =
    QStringLiteral("Import into an empty database against the .xlsx export of the same records");
constexpr qint64 kMostRecords = 100000;

// The all-records list written as 导出Excel writes it.
void exportAll(Connection& connection, const QString& path) {
    Query list(QStringLiteral("FDQuery1"), &connection);
    openCustomerList(list, customerlist::kAllRecords);
    WorkbookWriter excel;
    excel.newWorkbook();
    excel.setVisible(false);
    const int fields = list.fieldCount();
    for (int c = 0; c < fields; ++c) excel.setCell(1, c + 1, list.displayLabel(c));
    for (int r = 0; r < list.recordCount(); ++r)
        for (int c = 0; c < fields; ++c) excel.setCell(r + 2, c + 1, list.text(r, c));
    excel.saveAs(path);
    excel.closeWorkbook(false);
    excel.quit();
}

QByteArray csvField(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    return '"' + utf8.replace("\"", "\"\"") + '"';
}

void writeCsv(Connection& connection, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    Statement rows(connection, customerlist::kAllRecords);
    QByteArray line;
    bool header = true;
    while (rows.step()) {
        line.clear();
        for (int c = 0; c < rows.columnCount(); ++c) {
            if (c) line += ',';
            line += csvField(header ? rows.columnName(c) : rows.text(c));
        }
        if (header) {
            header = false;
            rows.reset();
        }
        file.write(line + "\r\n");
    }
}

struct ImportFigures {
    std::vector<double> times;
    qint64 peakGrowthKiB = 0;
    qint64 imported = 0;
};

ImportFigures measureImport(BenchContext& c, const QString& path, const QString& folder) {
    ImportFigures f;
    for (int run = 0; run < c.runs; ++run) {
        // A fresh name each time: a connection refuses to create a file anew
        // where one it opened earlier was removed.
        static int made = 0;
        const QString file = QDir(folder).filePath(QStringLiteral("import-%1.sdb").arg(made++));
        Connection target(QStringLiteral("FDConnection1"));
        target.setConnectionString(schema::connectionString(file));
        target.addParam(schema::passwordParam(QStringLiteral("807392")));
        target.execSQL(schema::kCreateCustomerTable);
        for (const QString& index : schema::customerIndexes()) target.execSQL(index);
        resetPeakMemory();
        const qint64 before = processMemory().currentKiB;
        f.times.push_back(secondsOf([&] {
            SheetScan scan;
            {
                CustomerIndex index(target);
                scan = scanSheet(path, index, {}, {});
            }
            SheetRecords records(readAgain(scan), scan.layout);
            f.imported = importCustomers(target, records, scan.rowsPlan.plan, DuplicateChoice::Skip,
                                         QDateTime::currentDateTime(), {})
                             .added;
            Query list(QStringLiteral("FDQuery1"), &target);
            CustomerListModel model(&list);
            Grid grid;
            grid.setModel(&model);
            grid.resize(1000, 600);
            openCustomerList(list, customerlist::kAllRecords);
            paint(grid);
        }));
        f.peakGrowthKiB = std::max(f.peakGrowthKiB, processMemory().peakKiB - before);
        target.close();
        QFile::remove(file);
    }
    return f;
}

QString againstExport(double seconds, double exportSeconds) {
    return QStringLiteral("%1 (%2 × export)")
        .arg(formatSeconds(seconds))
        .arg(seconds / exportSeconds, 0, 'f', 2);
}

// The reading process's own peak memory, as GNU time reports it for the
// reader run on the file alone. The system's figures for the bench's own
// children would include the bench's memory from before each reader starts.
QString readerPeak(const QString& path) {
    const QString time = QStringLiteral("/usr/bin/time");
    if (!QFileInfo(time).isExecutable()) return QStringLiteral("– (needs /usr/bin/time)");
    QProcess reader;
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.start(
        time, {QStringLiteral("-f"), QStringLiteral("%M"), IsolatedSheetReader::program(), path});
    reader.waitForFinished(-1);
    const QList<QByteArray> lines = reader.readAllStandardError().trimmed().split('\n');
    bool ok = false;
    const qint64 kib = lines.last().trimmed().toLongLong(&ok);
    return ok ? QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 1) : QStringLiteral("–");
}

}  // namespace

void runImportSection(BenchContext& c) {
    if (c.records > kMostRecords) return;
    QTemporaryDir dir;
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("客户.xlsx"));
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("客户.csv"));
    std::vector<double> exports;
    for (int run = 0; run < c.runs; ++run)
        exports.push_back(secondsOf([&] { exportAll(c.connection, xlsx); }));
    writeCsv(c.connection, csv);
    const double exportSeconds = median(exports);
    c.results.add(kTable, QStringLiteral("export of all records to .xlsx"), c.records,
                  formatSeconds(exportSeconds));
    const struct {
        QString name, path;
    } inputs[] = {{QStringLiteral(".xlsx"), xlsx}, {QStringLiteral(".csv"), csv}};
    for (const auto& input : inputs) {
        const ImportFigures f = measureImport(c, input.path, dir.path());
        c.results.add(kTable, QStringLiteral("import %1: records").arg(input.name), c.records,
                      QString::number(f.imported));
        c.results.add(kTable, QStringLiteral("import %1: until the listing shows").arg(input.name),
                      c.records, againstExport(median(f.times), exportSeconds));
        c.results.add(kTable, QStringLiteral("import %1: rise of peak memory").arg(input.name),
                      c.records,
                      QStringLiteral("+%1 MiB").arg(f.peakGrowthKiB / 1024.0, 0, 'f', 1));
        c.results.add(kTable,
                      QStringLiteral("import %1: peak of the reading process").arg(input.name),
                      c.records, readerPeak(input.path));
    }
}

}  // namespace corvane::bench
