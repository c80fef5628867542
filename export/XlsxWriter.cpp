#include "XlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CellValues.h"
#include "Error.h"
#include "ReplacingFile.h"
#include "SheetLayout.h"
#include "SpreadsheetFormat.h"
#include "SystemError.h"

namespace corvane {

namespace {

// In the sheet's XML, "_x" with four hex digits and "_" stands for a character,
// so a text that holds such a sequence itself gets its underscore escaped as
// "_x005F_". The library counts the escaped text against a cell's limit: a text
// that grows too long is cut further.
QString escapedCellText(QString text, bool* cut) {
    static const QRegularExpression sequence(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"))) return text;
    for (;;) {
        QString escaped = text;
        escaped.replace(sequence, QStringLiteral("_x005F_"));
        if (escaped.size() <= kMaxCellTextLength) return escaped;
        qsizetype length = text.size() - (escaped.size() - kMaxCellTextLength);
        if (text.at(length - 1).isHighSurrogate()) --length;
        text.truncate(length);
        *cut = true;
    }
}

// A zip file ends with its directory's closing record (22 bytes without a
// comment, which the library never writes), and that record says where the
// directory starts and how long it is: a file cut short does not add up.
bool isCompleteZip(const QString& path) {
    constexpr qint64 kEndRecordSize = 22;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEndRecordSize) return false;
    if (!file.seek(file.size() - kEndRecordSize)) return false;
    const QByteArray end = file.read(kEndRecordSize);
    if (end.size() != kEndRecordSize || !end.startsWith("PK\x05\x06")) return false;
    const quint32 directorySize = qFromLittleEndian<quint32>(end.constData() + 12);
    const quint32 directoryOffset = qFromLittleEndian<quint32>(end.constData() + 16);
    return qint64(directoryOffset) + directorySize + kEndRecordSize == file.size();
}

// The library's errors, in words the user reads.
QString libraryErrorText(lxw_error error, int systemError) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
            return QStringLiteral("无法写入 xlsx 文件");
        case LXW_ERROR_CREATING_TMPFILE:
            return QStringLiteral("无法创建临时文件");
        case LXW_ERROR_READING_TMPFILE:
            return QStringLiteral("无法读取临时文件");
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("内存不足");
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return systemError != 0 ? QStringLiteral("写入 xlsx 文件时出错：%1")
                                          .arg(systemErrorText(systemError))
                                    : QStringLiteral("写入 xlsx 文件时出错，磁盘空间可能已满");
        default:
            return QStringLiteral("xlsx 写入库报告错误：%1")
                .arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

void checked(lxw_error result) {
    if (result != LXW_NO_ERROR) throw Error(libraryErrorText(result, errno));
}

}  // namespace

XlsxWriter::XlsxWriter(const QString& path, const SheetLayout& layout)
    : file_(std::make_unique<ReplacingFile>(path)), layout_(layout) {
    const QByteArray fileName = QFile::encodeName(file_->temporaryPath());
    scratchFolder_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchFolder_.data();
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(fileName.constData(), &options);
    if (workbook_) worksheet_ = workbook_add_worksheet(workbook_, nullptr);  // "Sheet1"
    if (!worksheet_) {
        discard();
        throw Error(QStringLiteral("无法创建工作表"));
    }
    applyLayout();
}

// In constant-memory mode the columns, panes and filter must be set before the
// first row goes out.
void XlsxWriter::applyLayout() {
    headingFormat_ = workbook_add_format(workbook_);
    dateTimeFormat_ = workbook_add_format(workbook_);
    if (!headingFormat_ || !dateTimeFormat_) {
        discard();
        throw Error(libraryErrorText(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
    }
    format_set_bold(headingFormat_);
    format_set_num_format(dateTimeFormat_, cellvalues::kDateTimeFormat);

    const int columns = layout_.columnCount();
    for (int c = 0; c < columns; ++c) {
        const double width = layout_.width(c);
        if (width > 0) worksheet_set_column(worksheet_, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    if (layout_.rowCount() == 0 || columns == 0) return;
    worksheet_freeze_panes(worksheet_, 1, 0);
    worksheet_autofilter(worksheet_, 0, 0, lxw_row_t(layout_.rowCount() - 1),
                         lxw_col_t(columns - 1));
}

XlsxWriter::~XlsxWriter() { discard(); }

void XlsxWriter::discard() {
    if (workbook_) lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    worksheet_ = nullptr;
    file_.reset();  // removes the temporary file
}

bool XlsxWriter::addCell(int row, int column, const QString& text) {
    if (!worksheet_) throw Error(QStringLiteral("工作簿已经关闭"));
    if (row < 0 || row >= kXlsxMaxRows || column < 0 || column >= kXlsxMaxColumns)
        throw Error(
            QStringLiteral("xlsx 工作表最多 %1 行、%2 列").arg(kXlsxMaxRows).arg(kXlsxMaxColumns));
    const ColumnKind kind = row == 0 ? ColumnKind::Text : layout_.kind(column);
    if (kind == ColumnKind::WholeNumber) {
        if (const auto number = cellvalues::wholeNumber(text)) {
            checked(worksheet_write_number(worksheet_, lxw_row_t(row), lxw_col_t(column), *number,
                                           nullptr));
            return false;
        }
    } else if (kind == ColumnKind::DateTime) {
        if (const auto value = cellvalues::dateTime(text)) {
            lxw_datetime when{value->year, value->month,  value->day,
                              value->hour, value->minute, double(value->second)};
            checked(worksheet_write_datetime(worksheet_, lxw_row_t(row), lxw_col_t(column), &when,
                                             dateTimeFormat_));
            return false;
        }
    }
    bool cut = false;
    writeText(row, column, text, row == 0 ? headingFormat_ : nullptr, &cut);
    return cut;
}

void XlsxWriter::writeText(int row, int column, const QString& text, lxw_format* format,
                           bool* cut) {
    QString whole = text;
    whole.remove(QChar(u'\0'));
    if (whole.isEmpty()) return;
    const QString limited = limitCellText(whole);
    *cut = limited.size() != whole.size();
    const QByteArray utf8 = escapedCellText(limited, cut).toUtf8();
    checked(worksheet_write_string(worksheet_, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                   format));
}

void XlsxWriter::commit() {
    if (!workbook_) throw Error(QStringLiteral("工作簿已经关闭"));
    // The library does not check its writes into the sheet's scratch file: on
    // a full disk it would zip a sheet cut short. Write out the last row and
    // look at the file's error flag ourselves.
    errno = 0;
    lxw_worksheet_write_single_row(worksheet_);
    if (FILE* scratch = worksheet_->optimize_tmpfile) {
        if (fflush(scratch) != 0 || ferror(scratch)) {
            const QString reason =
                errno ? systemErrorText(errno) : QStringLiteral("磁盘空间可能已满");
            discard();
            throw Error(QStringLiteral("无法写入临时文件：%1").arg(reason));
        }
    }
    // Closing writes the file and frees the workbook, whatever the outcome.
    errno = 0;
    const lxw_error result = workbook_close(workbook_);
    const int closeError = errno;
    workbook_ = nullptr;
    worksheet_ = nullptr;
    if (result != LXW_NO_ERROR) {
        discard();
        throw Error(libraryErrorText(result, closeError));
    }

    if (!isCompleteZip(file_->temporaryPath())) {
        discard();
        throw Error(QStringLiteral("文件没有完整写入，磁盘空间可能已满"));
    }
    file_->commit();
    file_.reset();
}

}  // namespace corvane
