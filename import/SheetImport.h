#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "CustomerImport.h"
#include "ImportPlan.h"
#include "SheetReader.h"

namespace corvane {

// How the file's columns become records.
struct ImportLayout {
    QList<int> mapping;    // a target (columns::) for each column of the file
    int headingRow = 0;    // the row of headings, from 1 (rows up to it are left out); 0: none
    QStringList headings;  // that row's texts: the names of 备注's lines
    // Words of the file's own, by field, and the text each is stored as.
    QHash<int, QHash<QString, QString>> values;
};

// The program's own items of the fields with item lists (类型, 级别, 客户渠道,
// 企业类别, 行业类别, 职位), by field.
using FieldItems = QHash<int, QStringList>;

// The records of a sheet under a layout, from the row after the headings.
// Empty rows come through as empty records (and are skipped by the import).
class SheetRecords final : public CustomerRecordSource {
public:
    SheetRecords(std::unique_ptr<SheetReader> reader, ImportLayout layout);
    bool next(QStringList& record) override;
    int percentRead() const override { return reader_->percentRead(); }
    // The row of the file the last record came from, from 1.
    qint64 rowNumber() const { return row_; }

    // The eleven texts a row of cells gives under a layout: several columns
    // of one field joined by "；" (empty ones left out; 编辑时间 takes the
    // first), columns 并入备注 appended to 备注 as "heading：text" lines, and
    // the words of `layout.values` replaced.
    static QStringList recordOf(const QStringList& cells, const ImportLayout& layout);
    // A record with the words of `values` replaced.
    static void replaceValues(QStringList& record,
                              const QHash<int, QHash<QString, QString>>& values);

private:
    std::unique_ptr<SheetReader> reader_;
    ImportLayout layout_;
    qint64 row_ = 0;
    QStringList cells_;
};

// A text of the file's own in a field with an item list, and its rows.
struct FieldValue {
    int field = 0;
    QString value;
    qint64 rows = 0;
};

// What the preview shows about the rows to import under one layout.
struct RowsPlan {
    ImportPlan plan;
    QList<FieldValue> values;  // texts not among the program's items, most rows first
};

class RowSpool;

struct SheetScan {
    QList<QStringList> firstRows;    // the first rows as read, blank ones too
    int columns = 0;                 // the widest of those rows
    ImportLayout layout;             // the heading row found and its mapping
    RowsPlan rowsPlan;               // under that layout
    std::shared_ptr<RowSpool> rows;  // every row as read, for the passes after the scan
};

// Rows listed for each kind in the preview, and rows kept after the headings.
inline constexpr int kPreviewRows = kPlannedSamples;

// The layout of a scanned file with its headings in `headingRow` (0: none).
ImportLayout layoutFor(const SheetScan& scan, int headingRow);

// Reads the whole file once: its first rows, the heading row and the layout
// it suggests, and the plan under that layout against `index`; the rows are
// kept for readAgain(). Throws ImportFileError for a file with no rows or
// only headings, and ImportCancelled when `progress` says so.
SheetScan scanSheet(const QString& path, CustomerIndex& index, const FieldItems& items,
                    const ImportProgress& progress);

// The rows of a scanned file once more, from the first, without parsing the
// file again. One reader at a time.
std::unique_ptr<SheetReader> readAgain(const SheetScan& scan);

// The plan under another layout (the user changed the headings or the mapping).
RowsPlan planRows(const SheetScan& scan, const ImportLayout& layout, CustomerIndex& index,
                  const FieldItems& items, const ImportProgress& progress);

}  // namespace corvane
