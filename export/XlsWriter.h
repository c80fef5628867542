#pragma once

#include <QString>
#include <QTemporaryFile>
#include <memory>

#include "SharedStringTable.h"

namespace corvane {

// Our own writer of Excel 97-2003 workbooks (.xls, BIFF8) with one worksheet,
// "Sheet1", whose cells all hold text.
//
// The file is a Compound File (see CompoundFile.h) with one stream, "Workbook",
// that holds a sequence of records (16-bit type, 16-bit length, payload of at
// most 8,224 bytes), in two parts:
//   globals  BOF; CODEPAGE 1200 (text is UTF-16); WINDOW1; five FONT records;
//            16 style XFs and the one cell XF (index 16); the STYLE "Normal";
//            BOUNDSHEET with the stream offset of the sheet's BOF; the shared
//            strings: SST and CONTINUE records, then EXTSST; EOF
//   sheet    BOF; DIMENSIONS (first row and column, and one past the last ones);
//            one LABELSST per cell: row, column, XF and the index of its string
//            in the SST; WINDOW2; EOF
//
// Cells arrive in row order. Their strings and their LABELSST records go to two
// scratch files at once, so memory does not grow with the texts; save() lays
// out the stream around them and copies them into the file. Empty texts make
// no cell. A text longer than 32,767 UTF-16 units, the most a cell holds, is
// cut to that length (see limitCellText()). A sheet holds at most 65,536 rows
// and 256 columns; a cell beyond them is refused with an Error.
class XlsWriter {
public:
    XlsWriter();  // throws Error when no scratch file can be made
    ~XlsWriter();

    // Zero-based; cells come in order of rows, and within a row of columns.
    // True when the text was cut to fit the cell.
    bool addCell(int row, int column, const QString& text);

    // Writes the workbook to `path` through a temporary file in the same folder
    // (see ReplacingFile) that replaces the file only when complete and synced. Once only. Throws
    // Error with the reason when anything fails; an existing file then stays as it was.
    void save(const QString& path);

private:
    SharedStringTable strings_;
    std::unique_ptr<QTemporaryFile> cells_;
    int lastRow_ = -1;
    int lastColumn_ = -1;
    int firstRow_ = -1;  // of the cells written, which leave out empty texts
    int lastFilledRow_ = -1;
    int firstColumn_ = -1;
    int maxColumn_ = -1;
    bool saved_ = false;
};

}  // namespace corvane
