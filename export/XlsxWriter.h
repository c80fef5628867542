#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;

namespace corvane {

class ReplacingFile;

// Writes an Office Open XML workbook (.xlsx) with one worksheet, "Sheet1",
// whose cells all hold text, through libxlsxwriter in its constant-memory mode
// (each row goes to a scratch file once the next one starts, so cells must come
// in order of rows and, within a row, of columns).
//
// The library writes to a temporary file in the folder of `path` (see
// ReplacingFile: owner-only, synced, then renamed over `path` in one step), so
// an existing file stays whole until the new one is. Without commit() the
// temporary file is removed.
class XlsxWriter {
public:
    // Every member throws Error with the reason when it fails.
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Zero-based. Empty texts make no cell; longer texts than a cell holds are
    // cut (then true is returned). A NUL character, which the format's XML
    // cannot hold, is left out; the rest of the text is written.
    bool addCell(int row, int column, const QString& text);

    void commit();

private:
    void discard();

    std::unique_ptr<ReplacingFile> file_;
    QByteArray scratchFolder_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* worksheet_ = nullptr;
};

}  // namespace corvane
