#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "Error.h"

namespace corvane {

// A failure of reading the file to import: the text says what is wrong with
// the file in words the user understands.
class ImportFileError : public Error {
public:
    using Error::Error;
};

// Reads the rows of one sheet (the first worksheet of a workbook, or a CSV
// file) from the start, one row at a time, every cell as text. Nothing but
// the current row and what the format needs to read it is kept in memory.
class SheetReader {
public:
    virtual ~SheetReader() = default;
    // The next row's cells (trailing empty cells may be missing); false at the
    // end. Throws ImportFileError when the file turns out to be bad.
    virtual bool nextRow(QStringList& cells) = 0;
    // How much of the file has been read, 0..100.
    virtual int percentRead() const = 0;
};

// Opens the file for reading by its kind: .xlsx, .xls, .csv or .txt by name;
// for other names by content. Throws ImportFileError when the file is not
// what its name says, is damaged, protected by a password or empty.
std::unique_ptr<SheetReader> openSheet(const QString& path);

// Limits that keep a hostile file from exhausting memory or time.
namespace sheetlimits {
inline constexpr qsizetype kMaxColumns = 16384;      // as many as a worksheet has
inline constexpr qint64 kMaxRows = 10'000'000;       // far beyond any customer list
inline constexpr qint64 kMaxCells = 100'000'000;     // cells read in all
inline constexpr qsizetype kMaxCellChars = 1 << 20;  // characters in one cell
}  // namespace sheetlimits

}  // namespace corvane
