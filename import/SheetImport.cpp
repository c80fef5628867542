/*
 * Turns the rows of a sheet into customer records and plans their import. scanSheet() reads the
 * file once, spooling each row as it goes by; the first rows settle the layout, and planPass()
 * then runs over them and the rest. SheetRecords applies the layout, ImportPlanner judges each
 * record against the index, and ValueTally gathers words the program doesn't know. When the user
 * changes the layout, planRows() repeats only the planning, from the spool. A progress callback
 * that returns false ends a pass with ImportCancelled.
 */
#include "SheetImport.h"

#include <QFileInfo>
#include <algorithm>

#include "ColumnMatching.h"
#include "IsolatedSheetReader.h"
#include "RowSpool.h"
#include "TextRules.h"

namespace corvane {

namespace {

QString cleaned(const QString& text) { return trimTrailingControl(text).trimmed(); }

// The fields whose texts the preview compares with the program's items.
constexpr int kValueFields[] = {importfield::kStatus,   importfield::kLevel,
                                importfield::kChannel,  importfield::kEnterprise,
                                importfield::kIndustry, importfield::kPosition};

// A file of free texts would list thousands: the preview lists no more than
// this many texts of a field.
constexpr int kMaxValuesPerField = 200;

// Counts the texts of the value fields that are not among the program's items.
class ValueTally {
public:
    // Keeps a reference, so the items must outlive the tally.
    explicit ValueTally(const FieldItems& items) : items_(items) {}

    void add(const QStringList& record) {
        for (int field : kValueFields) {
            const QString value = cleaned(record[field]);
            if (value.isEmpty() || items_.value(field).contains(value)) continue;
            QHash<QString, qint64>& counts = counts_[field];
            // At the limit new texts are ignored, but those already listed go on counting, so the
            // row numbers shown stay true.
            if (counts.size() < kMaxValuesPerField || counts.contains(value)) ++counts[value];
        }
    }

    QList<FieldValue> list() const {
        QList<FieldValue> values;
        for (int field : kValueFields) {
            const qsizetype first = values.size();
            const QHash<QString, qint64> counts = counts_.value(field);
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                values.append({field, it.key(), it.value()});
            // Sorts only this field's part, which keeps the fields in the order of kValueFields.
            // Ties go by text because the order of a QHash can differ from run to run.
            std::sort(values.begin() + first, values.end(),
                      [](const FieldValue& a, const FieldValue& b) {
                          return a.rows != b.rows ? a.rows > b.rows : a.value < b.value;
                      });
        }
        return values;
    }

private:
    const FieldItems& items_;
    QHash<int, QHash<QString, qint64>> counts_;
};

// The rows the scan kept in memory, then the rest of the file.
class PrefixedReader final : public SheetReader {
public:
    PrefixedReader(QList<QStringList> first, std::unique_ptr<SheetReader> rest)
        : first_(std::move(first)), rest_(std::move(rest)) {}
    bool nextRow(QStringList& cells) override {
        // The rows in memory were already taken from `rest_`, which therefore continues right
        // after them.
        if (at_ < first_.size()) {
            cells = first_[at_++];
            return true;
        }
        return rest_->nextRow(cells);
    }
    int percentRead() const override { return rest_->percentRead(); }

private:
    QList<QStringList> first_;
    qsizetype at_ = 0;
    std::unique_ptr<SheetReader> rest_;
};

constexpr qint64 kProgressStep = 256;

void reportProgress(const ImportProgress& progress, qint64 rows, int percent) {
    // An empty callback means that nobody is watching, and the pass can't be cancelled.
    if (progress && !progress(rows, percent)) throw ImportCancelled();
}

// Every record once: its fate against the table and the texts of its value
// fields as the file has them.
RowsPlan planPass(std::unique_ptr<SheetReader> reader, ImportLayout layout, CustomerIndex& index,
                  const FieldItems& items, const ImportProgress& progress) {
    // With the replacements left in, a word the user has already assigned would vanish from the
    // list of unknown texts, and with it the place to change that choice.
    layout.values.clear();
    SheetRecords records(std::move(reader), std::move(layout));
    ImportPlanner planner(index);
    ValueTally tally(items);
    QStringList record;
    qint64 rows = 0;
    while (records.next(record)) {
        planner.add(record, records.rowNumber());
        tally.add(record);
        if (++rows % kProgressStep == 0) reportProgress(progress, rows, records.percentRead());
    }
    // Reports the rows after the last full step too: 300 rows give one report at 256 and this one.
    // It can still cancel.
    reportProgress(progress, rows, 100);
    return {planner.take(), tally.list()};
}

}  // namespace

SheetRecords::SheetRecords(std::unique_ptr<SheetReader> reader, ImportLayout layout)
    : reader_(std::move(reader)), layout_(std::move(layout)) {}

void SheetRecords::replaceValues(QStringList& record,
                                 const QHash<int, QHash<QString, QString>>& values) {
    for (auto field = values.cbegin(); field != values.cend(); ++field) {
        // The lookup uses the cleaned text, so stray blanks around a word don't matter. The whole
        // text has to match, and one without an entry stays as it is.
        const auto it = field->constFind(cleaned(record[field.key()]));
        if (it != field->constEnd()) record[field.key()] = *it;
    }
}

QStringList SheetRecords::recordOf(const QStringList& cells, const ImportLayout& layout) {
    QStringList record(importfield::kCount);
    QStringList remarkLines;
    // Rows may be shorter than the mapping, when trailing empty cells are missing, or longer, when
    // they are wider than the rows the layout was made from. Cells beyond the mapping are dropped.
    const qsizetype n = std::min(cells.size(), layout.mapping.size());
    for (qsizetype c = 0; c < n; ++c) {
        const int target = layout.mapping[c];
        const QString& text = cells[c];
        // Blank cells are left out here, so a field that is no longer empty below holds real text,
        // and the joined text gets no stray “；”.
        if (target == columns::kNotImported || cleaned(text).isEmpty()) continue;
        if (target == columns::kIntoRemark) {
            QString name = cleaned(layout.headings.value(c));
            // A column without a heading is named by its place counted from 1: index 2 gives “第 3
            // 列”.
            if (name.isEmpty()) name = QStringLiteral("第 %1 列").arg(c + 1);
            remarkLines << name + QStringLiteral("：") + cleaned(text);
        } else if (record[target].isEmpty()) {
            record[target] = text;
        } else if (target != importfield::kEditTime) {
            // Cells "A", "" and "B" mapped to one field give “A；B”. The edit time is kept out of
            // this, as two times joined would no longer be a time.
            record[target] = trimTrailingControl(record[target]) + QStringLiteral("；") +
                             trimTrailingControl(text);
        }
    }
    // Added after the loop, so these lines follow the field's own text even when the column mapped
    // to it stands further right.
    if (!remarkLines.isEmpty()) {
        QString& remark = record[importfield::kRemark];
        if (!remark.isEmpty()) remark = trimTrailingControl(remark) + QStringLiteral("\r\n");
        remark += remarkLines.join(QStringLiteral("\r\n"));
    }
    // Comes last, so the words are looked up in the joined text: an entry for "A" doesn't touch
    // “A；B”.
    replaceValues(record, layout.values);
    return record;
}

bool SheetRecords::next(QStringList& record) {
    while (reader_->nextRow(cells_)) {
        // Skipped rows are counted as well, which makes rowNumber() the row in the file: with the
        // headings in row 3, the first record has number 4.
        if (++row_ <= layout_.headingRow) continue;
        record = recordOf(cells_, layout_);
        return true;
    }
    return false;
}

ImportLayout layoutFor(const SheetScan& scan, int headingRow) {
    ImportLayout layout;
    layout.headingRow = headingRow;
    // A heading row beyond the rows kept by the scan is treated like none, since its texts aren't
    // at hand; columns are then mapped by position.
    if (headingRow > 0 && headingRow <= scan.firstRows.size()) {
        layout.headings = scan.firstRows[headingRow - 1];
        layout.mapping = columns::mappingForHeader(layout.headings);
    } else {
        layout.headingRow = 0;
        layout.mapping = columns::mappingByPosition(scan.columns);
    }
    while (layout.mapping.size() < scan.columns) layout.mapping.append(columns::kNotImported);
    return layout;
}

SheetScan scanSheet(const QString& path, CustomerIndex& index, const FieldItems& items,
                    const ImportProgress& progress) {
    SheetScan scan;
    scan.rows = std::make_shared<RowSpool>();
    // While the reader sends nothing (a large workbook's shared strings, say)
    // the progress window still answers, and its 取消 ends the reader.
    qint64 rowsSoFar = 0;
    const ImportProgress counting = [&](qint64 rows, int percent) {
        rowsSoFar = rows;
        return !progress || progress(rows, percent);
    };
    // Repeats the last row count with the new percentage, so the count shown doesn't jump back
    // while no rows arrive.
    const ReadingWait waiting = [&](int percent) {
        return !progress || progress(rowsSoFar, percent);
    };
    auto reader = std::make_unique<SpoolingReader>(openSheet(path, waiting), *scan.rows);
    QStringList cells;
    while (scan.firstRows.size() < columns::kHeadingSearchRows + kPreviewRows &&
           reader->nextRow(cells))
        scan.firstRows.append(cells);
    for (const QStringList& row : scan.firstRows)
        scan.columns = std::max(scan.columns, static_cast<int>(row.size()));
    // Needs `scan.columns`, set just above, to fill the mapping up to the full width.
    scan.layout = layoutFor(scan, columns::headingRow(scan.firstRows));

    // The first rows went into the spool when they were read. Putting them in front of the
    // spooling reader, and not behind it, keeps them from being stored twice.
    scan.rowsPlan = planPass(std::make_unique<PrefixedReader>(scan.firstRows, std::move(reader)),
                             scan.layout, index, items, counting);
    const ImportPlan& plan = scan.rowsPlan.plan;
    // Blank rows have fates too, so they are taken off; a sheet of headings and blank rows has no
    // records.
    const qint64 records = static_cast<qint64>(plan.fates.size()) - plan.counts({}).empty;
    if (records == 0) {
        const QString name = QFileInfo(path).fileName();
        if (scan.layout.headingRow > 0)
            throw ImportFileError(QStringLiteral("“%1”只有表头，没有客户记录可以导入。").arg(name));
        throw ImportFileError(QStringLiteral("“%1”中没有任何数据，没有可导入的客户。").arg(name));
    }
    return scan;
}

// Rewinds the one scratch file, which would upset a reader still in use.
std::unique_ptr<SheetReader> readAgain(const SheetScan& scan) { return scan.rows->reader(); }

RowsPlan planRows(const SheetScan& scan, const ImportLayout& layout, CustomerIndex& index,
                  const FieldItems& items, const ImportProgress& progress) {
    return planPass(readAgain(scan), layout, index, items, progress);
}

}  // namespace corvane
