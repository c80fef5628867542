#include "SheetImport.h"

#include <QFileInfo>
#include <QHash>
#include <vector>

#include "ColumnMatching.h"
#include "TextRules.h"

namespace corvane {

namespace {

bool isBlankRow(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!trimTrailingControl(cell).isEmpty()) return false;
    return true;
}

// A set of 64-bit hashes, open addressing: the keys of the rows seen so far
// cost 8 to 16 bytes each, whatever their length.
class HashSet {
public:
    bool insert(quint64 h) {
        if (h == 0) h = 1;  // 0 marks a free slot
        if ((size_ + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots_[i] == h) return false;
            if (slots_[i] == 0) {
                slots_[i] = h;
                ++size_;
                return true;
            }
        }
    }
    bool contains(quint64 h) const {
        if (h == 0) h = 1;
        if (slots_.empty()) return false;
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots_[i] == h) return true;
            if (slots_[i] == 0) return false;
        }
    }

private:
    void grow() {
        std::vector<quint64> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        size_ = 0;
        for (quint64 h : old)
            if (h) insert(h);
    }
    std::vector<quint64> slots_;
    size_t size_ = 0;
};

// The key's kind and text, hashed with the bits well mixed: the set probes
// neighbouring slots, which clusters on hashes whose low bits repeat.
quint64 keyHash(char16_t kind, const QString& text) {
    quint64 h = 0xCBF29CE484222325ULL ^ kind;  // FNV-1a over the UTF-16 units
    for (QChar c : text) h = (h ^ c.unicode()) * 0x100000001B3ULL;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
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
        const QString contact = trimTrailingControl(record[importfield::kContact]);
        const QString name = trimTrailingControl(record[importfield::kName]);
        bool duplicate = false;
        if (!contact.isEmpty())
            duplicate = seen_.contains(keyHash(u'c', contact));
        else if (!name.isEmpty())
            duplicate = seen_.contains(keyHash(u'n', name));
        if (!duplicate && finder_.tableHasRows()) duplicate = finder_.find(record).has_value();
        if (!contact.isEmpty()) seen_.insert(keyHash(u'c', contact));
        if (!name.isEmpty()) seen_.insert(keyHash(u'n', name));
        if (duplicate)
            ++counts_.duplicates;
        else
            ++counts_.toAdd;
    }
    const ImportCounts& counts() const { return counts_; }

private:
    DuplicateFinder finder_;
    HashSet seen_;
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
    std::unique_ptr<SheetReader> reader = openSheet(path);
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
        throw ImportFileError(
            QStringLiteral("“%1”只有表头，没有客户记录可以导入。").arg(name));
    scan.layout.mapping = header ? columns::mappingForHeader(scan.firstRows.first())
                                 : columns::mappingByPosition(scan.columns);
    while (scan.layout.mapping.size() < scan.columns) scan.layout.mapping.append(columns::kNotImported);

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

ImportCounts countRecords(const QString& path, const ImportLayout& layout, Connection& connection,
                          const ImportProgress& progress) {
    SheetRecords records(openSheet(path), layout);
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
