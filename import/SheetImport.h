#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "CustomerImport.h"
#include "SheetReader.h"

namespace corvane {

class Connection;

// How the file's columns become records.
struct ImportLayout {
    QList<int> mapping;  // a field (columns::) for each column of the file
    bool firstRowIsHeader = true;
};

// The records of a sheet under a layout. The first row that is not empty is
// left out when it is the header; other empty rows come through as empty
// records (and are skipped by the import).
class SheetRecords final : public CustomerRecordSource {
public:
    SheetRecords(std::unique_ptr<SheetReader> reader, ImportLayout layout);
    bool next(QStringList& record) override;
    int percentRead() const override { return reader_->percentRead(); }

    // The eleven texts a row of cells gives under a mapping.
    static QStringList recordOf(const QStringList& cells, const QList<int>& mapping);

private:
    std::unique_ptr<SheetReader> reader_;
    ImportLayout layout_;
    bool seenFirst_ = false;
    QStringList cells_;
};

// What the preview shows about the rows to import.
struct ImportCounts {
    qint64 toAdd = 0;       // rows that add a record when duplicates are skipped
    qint64 empty = 0;       // empty rows, skipped
    qint64 duplicates = 0;  // rows whose key an existing record or an earlier row has
};

class RowSpool;

struct SheetScan {
    QList<QStringList> firstRows;    // the first non-empty row and the rows after it, as read
    int columns = 0;                 // the widest of those rows
    ImportLayout layout;             // the header's mapping, or by position
    ImportCounts counts;             // under that layout
    std::shared_ptr<RowSpool> rows;  // every row as read, for the passes after the scan
};

// Rows kept for the preview after the header.
inline constexpr int kPreviewRows = 20;

// Reads the whole file once: its first rows, the layout its header suggests,
// and the counts under that layout; the rows are kept for readAgain(). Throws ImportFileError for a
// file with no rows or only a header, and ImportCancelled when `progress` says so.
SheetScan scanSheet(const QString& path, Connection& connection, const ImportProgress& progress);

// The rows of a scanned file once more, from the first, without parsing the
// file again. One reader at a time.
std::unique_ptr<SheetReader> readAgain(const SheetScan& scan);

// The counts under another layout (the user changed the mapping).
ImportCounts countRecords(const SheetScan& scan, const ImportLayout& layout, Connection& connection,
                          const ImportProgress& progress);

}  // namespace corvane
