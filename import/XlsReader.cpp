/*
 * Reads a workbook cell by cell through libfreexl and hands it out as rows of text. The
 * constructor opens the file, refuses one with a password, selects sheet 0 and takes its
 * dimensions, so nextRow() has a live handle and only moves row_ towards rows_. Failures while
 * opening become an ImportFileError with a message for the user.
 */
#include "XlsReader.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include "CellText.h"
#include "OfficeFile.h"

namespace corvane {

namespace {

[[noreturn]] void failOpen(const QString& path, const QString& name, int code) {
    // Asked before the code is looked at, so that an encrypted file gets the password message and
    // not one about damage.
    if (officefile::isEncryptedPackage(path)) officefile::failPasswordProtected(name);
    if (code == FREEXL_INVALID_CFBF_HEADER)
        throw ImportFileError(
            QStringLiteral("“%1”不是有效的 Excel 97-2003 工作簿（.xls），可能已损坏，"
                           "或文件内容与扩展名不符。")
                .arg(name));
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        throw ImportFileError(QStringLiteral("“%1”太大，内存不足，无法读取。").arg(name));
    throw ImportFileError(
        QStringLiteral("“%1”已损坏，无法读取（错误代码 %2）。").arg(name).arg(code));
}

}  // namespace

XlsReader::XlsReader(const QString& path) : displayName_(QFileInfo(path).fileName()) {
    const QByteArray file = QFile::encodeName(path);
    const int rc = freexl_open(file.constData(), &handle_);
    // The destructor does not run when a constructor throws, so each failure path here closes the
    // handle itself.
    if (rc != FREEXL_OK) {
        if (handle_) freexl_close(handle_);
        handle_ = nullptr;
        failOpen(path, displayName_, rc);
    }
    // The library gives no handle for a workbook saved with a password.
    unsigned int password = 0;
    if (!handle_ || (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                     password == FREEXL_BIFF_OBFUSCATED)) {
        if (handle_) freexl_close(handle_);
        handle_ = nullptr;
        officefile::failPasswordProtected(displayName_);
    }
    unsigned int sheets = 0;
    // The order matters: dimensions and cell values are those of the active worksheet, so sheet 0
    // is selected first.
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle_, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &rows_, &columns_) != FREEXL_OK) {
        freexl_close(handle_);
        handle_ = nullptr;
        throw ImportFileError(QStringLiteral("“%1”中没有可读取的工作表。").arg(displayName_));
    }
}

XlsReader::~XlsReader() {
    if (handle_) freexl_close(handle_);
}

bool XlsReader::nextRow(QStringList& cells) {
    cells.clear();
    if (row_ >= rows_) return false;
    for (unsigned short column = 0; column < columns_; ++column) {
        FreeXL_CellValue cell;
        QString text;
        if (freexl_get_cell_value(handle_, row_, column, &cell) == FREEXL_OK) {
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = celltext::number(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = celltext::withoutNul(QString::fromUtf8(cell.value.text_value));
                    break;
                default:
                    break;
            }
        }
        // Blanks are filled in only before a cell with text: values in columns 0 and 3 give four
        // entries, and blank cells at the end of a row add none. A wholly blank row gives an empty
        // list and still returns true.
        if (text.isEmpty()) continue;
        while (cells.size() < column) cells.append(QString());
        cells.append(text);
    }
    ++row_;
    return true;
}

// row_ counts the rows already handed out: 50 of 200 gives 25.
int XlsReader::percentRead() const {
    return rows_ == 0 ? 100 : static_cast<int>(qint64(row_) * 100 / rows_);
}

}  // namespace corvane
