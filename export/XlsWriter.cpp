/*
 * Builds an .xls workbook in two phases. addCell() turns each text into a number record, or into a
 * shared string and a LABELSST record with its index, appends the record to a scratch file and
 * tracks the filled range. save() then finishes the string table, works out the size of each part
 * and writes the parts in stream order. The saved_ flag ends the first phase for good, even when
 * the save fails.
 */
#include "XlsWriter.h"

#include "BiffRecords.h"
#include "CellValues.h"
#include "CompoundFile.h"
#include "Error.h"
#include "FileOutput.h"
#include "ReplacingFile.h"
#include "SheetLayout.h"
#include "SpreadsheetFormat.h"

namespace corvane {

XlsWriter::XlsWriter(const SheetLayout& layout)
    : layout_(layout), cells_(fileoutput::openScratchFile()) {}

XlsWriter::~XlsWriter() = default;

bool XlsWriter::addCell(int row, int column, const QString& text) {
    if (saved_) throw Error(QStringLiteral("工作簿已经保存，不能再写入单元格"));
    if (row < 0 || row >= kXlsMaxRows || column < 0 || column >= kXlsMaxColumns)
        throw Error(QStringLiteral("xls 工作表最多 %1 行、%2 列，无法写入第 %3 行第 %4 列")
                        .arg(kXlsMaxRows)
                        .arg(kXlsMaxColumns)
                        .arg(row + 1)
                        .arg(column + 1));
    if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_))
        throw Error(QStringLiteral("单元格必须按行、列的顺序写入（第 %1 行第 %2 列）")
                        .arg(row + 1)
                        .arg(column + 1));
    // Empty texts advance the position too, so a second text for the same cell is refused even if
    // the first was empty.
    lastRow_ = row;
    lastColumn_ = column;
    if (text.isEmpty()) return false;

    // Rows arrive in order, so the first and the latest filled row are enough; columns start over
    // on each row and need a running minimum and maximum.
    if (firstRow_ < 0) firstRow_ = row;
    lastFilledRow_ = row;
    if (firstColumn_ < 0 || column < firstColumn_) firstColumn_ = column;
    if (column > maxColumn_) maxColumn_ = column;

    // The range check above leaves at most 65535 and 255, so neither cast loses bits.
    const quint16 r = quint16(row);
    const quint16 c = quint16(column);
    // Headings stay text even above a column of numbers or date-times.
    const ColumnKind kind = row == 0 ? ColumnKind::Text : layout_.kind(column);
    if (kind == ColumnKind::WholeNumber) {
        // A text that does not parse as a number falls through to the string path below, as does
        // one that is no date-time.
        if (const auto value = cellvalues::wholeNumber(text)) {
            writeRecord(biff::number(r, c, biff::kCellXf, *value));
            return false;
        }
    } else if (kind == ColumnKind::DateTime) {
        if (const auto value = cellvalues::dateTime(text)) {
            writeRecord(biff::number(r, c, biff::kDateTimeXf, cellvalues::serialDay(*value)));
            return false;
        }
    }
    const QString kept = limitCellText(text);
    const quint32 index = strings_.add(kept);
    writeRecord(biff::labelSst(r, c, row == 0 ? biff::kHeadingXf : biff::kCellXf, index));
    // The limit only ever shortens, so a different size means a cut.
    return kept.size() != text.size();
}

void XlsWriter::writeRecord(const QByteArray& record) {
    try {
        fileoutput::writeBytes(*cells_, record);
    } catch (const Error& e) {
        // Names the temporary file as the cause, since the path the user chose is not being
        // written yet.
        throw Error(QStringLiteral("无法写入临时文件：%1").arg(e.message()));
    }
}

void XlsWriter::save(const QString& path) {
    if (saved_) throw Error(QStringLiteral("工作簿已经保存过"));
    saved_ = true;
    strings_.finish();
    fileoutput::flush(*cells_);

    biff::Dimensions dimensions;
    if (firstRow_ >= 0) {
        dimensions.firstRow = quint32(firstRow_);
        // Ends lie one past the last index: filled rows 0 to 9 give a rowEnd of 10. Without a
        // filled cell the defaults of Dimensions stay.
        dimensions.rowEnd = quint32(lastFilledRow_ + 1);
        dimensions.firstColumn = quint16(firstColumn_);
        dimensions.columnEnd = quint16(maxColumn_ + 1);
    }
    // The heading row and every row below it, as the export wrote them.
    const bool heading = layout_.rowCount() > 0 && layout_.columnCount() > 0;
    biff::AutoFilter filter;
    if (heading) {
        filter.columns = quint16(layout_.columnCount());
        filter.lastRow = quint16(layout_.rowCount() - 1);
    }
    QVector<quint16> widths(layout_.columnCount());
    // Widths are stored in 1/256 of a character, so 12 becomes 3072.
    for (int c = 0; c < widths.size(); ++c) widths[c] = quint16(layout_.width(c) * 256);
    const QByteArray sheetHead = biff::sheetHead(dimensions, widths, filter);
    const QByteArray sheetTail = biff::sheetTail(heading);
    const QByteArray globalsEnd = biff::endOfFile();

    // The globals' head has the same size whatever the sheet's offset, so
    // the layout is known before anything is written.
    const qint64 sstOffset = biff::globalsHead(0, filter).size();
    // EXTSST points at strings by their place in the stream, so it needs to know where the SST
    // starts.
    const QByteArray extSst = strings_.extSstRecord(sstOffset);
    const qint64 sheetOffset = sstOffset + strings_.size() + extSst.size() + globalsEnd.size();
    // This sum must cover exactly the parts written below, because the container gets the size
    // before the content.
    const qint64 contentSize = sheetOffset + sheetHead.size() + cells_->size() + sheetTail.size();
    if (sheetOffset > CompoundFileWriter::kMaxContentSize)
        throw Error(QStringLiteral("内容太多，超出了 xls 文件的容量"));

    ReplacingFile file(path);
    QFile& out = file.device();
    CompoundFileWriter container(out, contentSize);
    container.writeHeader();
    fileoutput::writeBytes(out, biff::globalsHead(quint32(sheetOffset), filter));
    fileoutput::copyDevice(strings_.records(), out);
    fileoutput::writeBytes(out, extSst);
    fileoutput::writeBytes(out, globalsEnd);
    fileoutput::writeBytes(out, sheetHead);
    fileoutput::copyDevice(*cells_, out);
    fileoutput::writeBytes(out, sheetTail);
    container.finish();
    file.commit();
}

}  // namespace corvane
