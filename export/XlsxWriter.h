#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace corvane {

class ReplacingFile;
class SheetLayout;

// Writes an Office Open XML workbook (.xlsx) with one worksheet, "Sheet1",
// through libxlsxwriter in its constant-memory mode (each row goes to a scratch
// file once the next one starts, so cells must come in order of rows and,
// within a row, of columns). The layout comes first: column widths, the bold
// heading row frozen above the rest, an autofilter over all rows, and which
// columns hold whole numbers or date-times; every other cell is text.
//
// The library writes to a temporary file in the folder of `path` (see
// ReplacingFile: owner-only, synced, then renamed over `path` in one step), so
// an existing file stays whole until the new one is. Without commit() the
// temporary file is removed.
class XlsxWriter {
public:
    // Every member throws Error with the reason when it fails.
    XlsxWriter(const QString& path, const SheetLayout& layout);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Zero-based. Empty texts make no cell; longer texts than a cell holds are
    // cut (then true is returned). A NUL character, which the format's XML
    // cannot hold, is left out; the rest of the text is written. In a column of
    // numbers or date-times, a text that is not one stays a text cell.
    bool addCell(int row, int column, const QString& text);

    void commit();

private:
    void discard();
    void applyLayout();
    void writeText(int row, int column, const QString& text, lxw_format* format, bool* cut);

    std::unique_ptr<ReplacingFile> file_;
    QByteArray scratchFolder_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* worksheet_ = nullptr;
    lxw_format* headingFormat_ = nullptr;  // owned by the workbook
    lxw_format* dateTimeFormat_ = nullptr;
    const SheetLayout& layout_;
};

}  // namespace corvane
