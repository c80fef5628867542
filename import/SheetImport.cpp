#include "SheetImport.h"

#include <QFileInfo>
#include <QHash>
#include <vector>

#include "ColumnMatching.h"
#include "RowSpool.h"
#include "TextRules.h"

namespace corvane {

namespace {

bool isBlankRow(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!trimTrailingControl(cell).isEmpty()) return false;
    return true;
}

// Counts rows as the import with "skip duplicates" would treat them.
class RowCounter {
public:
    explicit RowCounter(Connection& connection) : finder_(connection) {}

    void add(QStringList& record) {
        if (isEmptyRecord(record)) {
            ++counts_.empty;
            return;
        }
        bool duplicate = seen_.contains(record);
        if (!duplicate && finder_.tableHasRows()) duplicate = finder_.find(record).has_value();
        seen_.add(record);
        if (duplicate)
            ++counts_.duplicates;
        else
            ++counts_.toAdd;
    }
    const ImportCounts& counts() const { return counts_; }

private:
    DuplicateFinder finder_;
    SeenKeys seen_;
    ImportCounts counts_;
};

constexpr qint64 kProgressStep = 256;

void reportProgress(const ImportProgress& progress, qint64 rows, int percent) {
    if (progress && !progress(rows, percent)) throw ImportCancelled();
}

}  // namespace

SheetRecords::SheetRecords(std::unique_ptr<SheetReader> reader, ImportLayout layout)
    : reader_(std::move(reader)), layout_(std::move(layout)) {}

QStringList SheetRecords::recordOf(const QStringList& cells, const QList<int>& mapping) {
    QStringList record(importfield::kCount);
    const qsizetype n = std::min(cells.size(), mapping.size());
    for (qsizetype c = 0; c < n; ++c)
        if (mapping[c] != columns::kNotImported) record[mapping[c]] = cells[c];
    return record;
}

bool SheetRecords::next(QStringList& record) {
    while (reader_->nextRow(cells_)) {
        if (!seenFirst_) {
            if (isBlankRow(cells_)) continue;  // before the first row: nothing to count
            seenFirst_ = true;
            if (layout_.firstRowIsHeader) continue;
        }
        record = recordOf(cells_, layout_.mapping);
        return true;
    }
    return false;
}

SheetScan scanSheet(const QString& path, Connection& connection, const ImportProgress& progress) {
    SheetScan scan;
    scan.rows = std::make_shared<RowSpool>();
    auto reader = std::make_unique<SpoolingReader>(openSheet(path), *scan.rows);
    QStringList cells;
    while (reader->nextRow(cells)) {
        if (isBlankRow(cells)) continue;
        scan.firstRows.append(cells);
        break;
    }
    const QString name = QFileInfo(path).fileName();
    if (scan.firstRows.isEmpty())
        throw ImportFileError(QStringLiteral("“%1”中没有任何数据，没有可导入的客户。").arg(name));
    const bool header = columns::looksLikeHeader(scan.firstRows.first());
    scan.layout.firstRowIsHeader = header;

    // The rows after the first come in two steps: the preview's rows decide
    // the width of the mapping, then every row is counted under it.
    QList<QStringList> pending;
    if (!header) pending.append(scan.firstRows.first());
    bool more = true;
    while (scan.firstRows.size() <= kPreviewRows && (more = reader->nextRow(cells))) {
        scan.firstRows.append(cells);
        pending.append(cells);
    }
    for (const QStringList& row : scan.firstRows)
        scan.columns = std::max(scan.columns, static_cast<int>(row.size()));
    if (header && scan.firstRows.size() == 1)
        throw ImportFileError(QStringLiteral("“%1”只有表头，没有客户记录可以导入。").arg(name));
    scan.layout.mapping = header ? columns::mappingForHeader(scan.firstRows.first())
                                 : columns::mappingByPosition(scan.columns);
    while (scan.layout.mapping.size() < scan.columns)
        scan.layout.mapping.append(columns::kNotImported);

    RowCounter counter(connection);
    qint64 rows = 0;
    for (const QStringList& row : pending) {
        QStringList record = SheetRecords::recordOf(row, scan.layout.mapping);
        counter.add(record);
        ++rows;
    }
    while (more && reader->nextRow(cells)) {
        QStringList record = SheetRecords::recordOf(cells, scan.layout.mapping);
        counter.add(record);
        if (++rows % kProgressStep == 0) reportProgress(progress, rows, reader->percentRead());
    }
    reportProgress(progress, rows, 100);
    scan.counts = counter.counts();
    return scan;
}

std::unique_ptr<SheetReader> readAgain(const SheetScan& scan) { return scan.rows->reader(); }

ImportCounts countRecords(const SheetScan& scan, const ImportLayout& layout, Connection& connection,
                          const ImportProgress& progress) {
    SheetRecords records(readAgain(scan), layout);
    RowCounter counter(connection);
    QStringList record;
    qint64 rows = 0;
    while (records.next(record)) {
        counter.add(record);
        if (++rows % kProgressStep == 0) reportProgress(progress, rows, records.percentRead());
    }
    reportProgress(progress, rows, 100);
    return counter.counts();
}

}  // namespace corvane
