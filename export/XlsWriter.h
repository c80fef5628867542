#pragma once

#include <QString>
#include <QTemporaryFile>
#include <memory>

#include "SharedStringTable.h"

namespace corvane {

class SheetLayout;

// Our own writer of Excel 97-2003 workbooks (.xls, BIFF8) with one worksheet,
// "Sheet1". The layout (see SheetLayout) gives the columns' widths and which
// columns hold whole numbers or date-times; every other cell holds text. The
// heading row is bold and frozen, with an autofilter over all rows.
//
// The file is a Compound File (see CompoundFile.h) with one stream, "Workbook",
// that holds a sequence of records (16-bit type, 16-bit length, payload of at
// most 8,224 bytes), in two parts:
//   globals  BOF; CODEPAGE 1200 (text is UTF-16); WINDOW1; five FONT records
//            and a bold one; FORMAT for date-times; 16 style XFs and the cell
//            XFs (see BiffRecords.h); the STYLE "Normal"; BOUNDSHEET with the
//            stream offset of the sheet's BOF; SUPBOOK, EXTERNSHEET and the
//            autofilter's NAME; the shared strings: SST and CONTINUE records,
//            then EXTSST; EOF
//   sheet    BOF; DEFCOLWIDTH and a COLINFO per column; AUTOFILTERINFO;
//            DIMENSIONS (first row and column, and one past the last ones);
//            one record per cell: LABELSST (row, column, XF and the index of its
//            string in the SST), or RK or NUMBER; WINDOW2 with frozen panes,
//            PANE and SELECTION; EOF
//
// Cells arrive in row order. Their strings and their LABELSST records go to two
// scratch files at once, so memory does not grow with the texts; save() lays
// out the stream around them and copies them into the file. Empty texts make
// no cell. A text longer than 32,767 UTF-16 units, the most a cell holds, is
// cut to that length (see limitCellText()). A sheet holds at most 65,536 rows
// and 256 columns; a cell beyond them is refused with an Error.
class XlsWriter {
public:
    // Throws Error when no scratch file can be made. The layout must outlive
    // the writer.
    explicit XlsWriter(const SheetLayout& layout);
    ~XlsWriter();

    // Zero-based; cells come in order of rows, and within a row of columns.
    // True when the text was cut to fit the cell.
    bool addCell(int row, int column, const QString& text);

    // Writes the workbook to `path` through a temporary file in the same folder
    // (see ReplacingFile) that replaces the file only when complete and synced. Once only. Throws
    // Error with the reason when anything fails; an existing file then stays as it was.
    void save(const QString& path);

private:
    void writeRecord(const QByteArray& record);

    const SheetLayout& layout_;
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
