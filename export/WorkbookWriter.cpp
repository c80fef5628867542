#include "WorkbookWriter.h"

#include "CellSpool.h"
#include "Error.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

namespace corvane {

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter() = default;

void WorkbookWriter::requireRunning() const {
    if (quit_) throw Error(QStringLiteral("电子表格程序已经退出"));
}

void WorkbookWriter::requireWorkbook() const {
    requireRunning();
    if (!cells_) throw Error(QStringLiteral("没有打开的工作簿"));
}

void WorkbookWriter::newWorkbook() {
    requireRunning();
    // One workbook at a time: the export never opens a second one.
    cells_ = std::make_unique<CellSpool>();
    layout_ = SheetLayout();
    lastRow_ = 0;
    lastColumn_ = 0;
    columnCount_ = 0;
    savedPath_.clear();
    saveNotice_.clear();
    header_.clear();
}

void WorkbookWriter::setVisible(bool visible) {
    requireRunning();
    visible_ = visible;
}

void WorkbookWriter::setCell(int row, int column, const QString& text) {
    requireWorkbook();
    if (row < 1 || row > kXlsxMaxRows || column < 1 || column > kXlsxMaxColumns)
        throw Error(QStringLiteral("单元格第 %1 行第 %2 列超出了工作表的范围（最多 %3 行、%4 列）")
                        .arg(row)
                        .arg(column)
                        .arg(kXlsxMaxRows)
                        .arg(kXlsxMaxColumns));
    if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_))
        throw Error(QStringLiteral("单元格必须按行、列的顺序写入（第 %1 行第 %2 列）")
                        .arg(row)
                        .arg(column));
    lastRow_ = row;
    lastColumn_ = column;
    columnCount_ = qMax(columnCount_, column);
    // Widths come from every cell here, as it arrives, so the save knows them
    // before its first row without a second pass over the spool.
    layout_.noteCell(row - 1, column - 1, text);
    if (row == 1) {
        while (header_.size() < column) header_.append(QString());
        header_[column - 1] = text;
    }
    // An empty text leaves the cell empty: nothing to keep. Texts are kept
    // whole; the writer of the format cuts what a cell cannot hold.
    if (!text.isEmpty()) cells_->append(row, column, text);
}

void WorkbookWriter::saveAs(const QString& path) {
    requireWorkbook();
    const bool xlsx = isXlsxPath(path);
    if (!xlsx && (lastRow_ > kXlsMaxRows || columnCount_ > kXlsMaxColumns))
        throw Error(QStringLiteral("无法保存文件“%1”：xls 工作表最多 %2 行、%3 列，"
                                   "这些数据有 %4 行、%5 列。请改存为 xlsx 文件")
                        .arg(path)
                        .arg(kXlsMaxRows)
                        .arg(kXlsMaxColumns)
                        .arg(lastRow_)
                        .arg(columnCount_));
    qint64 cutCells = 0;
    int firstCutRow = 0;
    int firstCutColumn = 0;
    const auto tally = [&](bool cut, int row, int column) {
        if (!cut) return;
        if (cutCells++ == 0) {
            firstCutRow = row;
            firstCutColumn = column;
        }
    };
    // Reports every few thousand cells; a false answer ends the save before
    // anything replaces the file at the path.
    const qint64 total = cells_->count();
    qint64 done = 0;
    const auto counted = [&] {
        if (++done % 4096 == 0 && saveProgress_ && !saveProgress_(done, total))
            throw SaveCancelled();
    };
    try {
        if (xlsx) {
            XlsxWriter writer(path, layout_);
            cells_->forEach([&](int row, int column, const QString& text) {
                tally(writer.addCell(row - 1, column - 1, text), row, column);
                counted();
            });
            writer.commit();
        } else {
            XlsWriter writer(layout_);
            cells_->forEach([&](int row, int column, const QString& text) {
                tally(writer.addCell(row - 1, column - 1, text), row, column);
                counted();
            });
            writer.save(path);
        }
    } catch (const SaveCancelled&) {
        throw;
    } catch (const Error& e) {
        throw Error(QStringLiteral("无法保存文件“%1”：%2").arg(path, e.message()));
    }
    savedPath_ = path;
    saveNotice_.clear();
    if (cutCells > 0) {
        const QString columnName = header_.value(firstCutColumn - 1);
        saveNotice_ =
            QStringLiteral(
                "文件“%1”已保存，但其中 %2 个单元格的文字超过了电子表格每个"
                "单元格最多容纳的 %3 个字符，只保存了前 %3 个字符。"
                "第一个是第 %4 行第 %5 列%6。数据库中的记录仍然完整")
                .arg(path)
                .arg(cutCells)
                .arg(kMaxCellTextLength)
                .arg(firstCutRow)
                .arg(firstCutColumn)
                .arg(columnName.isEmpty() ? QString() : QStringLiteral("（%1）").arg(columnName));
    }
}

void WorkbookWriter::closeWorkbook(bool saveChanges) {
    requireWorkbook();
    if (saveChanges) {
        if (savedPath_.isEmpty())
            throw Error(QStringLiteral("工作簿还没有保存过，没有可保存的文件名"));
        saveAs(savedPath_);
    }
    cells_.reset();
}

void WorkbookWriter::quit() {
    requireRunning();
    cells_.reset();  // unsaved changes go, as the export closes without saving
    quit_ = true;
}

}  // namespace corvane
