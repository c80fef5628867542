#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "SpreadsheetApp.h"

namespace corvane::test {

using Grid = QList<QStringList>;

// A workbook as an independent reader sees it: xlrd for .xls, zipfile and the
// sheet's XML for .xlsx (tests/export/read_workbook.py).
struct ReadBack {
    QString failure;  // empty when the file could be read
    QString format;   // "xls" or "xlsx", by the file's content
    QStringList sheets;
    Grid rows;            // padded with "" where cells are empty
    QStringList nonText;  // "row,column" of cells that hold anything but text
    QJsonObject details;  // .xls: biffVersion, codepage, fileSize, log
    // With the layout asked for: freeze, autoFilter, widths, bold, cells (see
    // read_workbook.py), read by xlrd with formatting for .xls, openpyxl for .xlsx.
    QJsonObject layout;
};
enum class Layout { Skip, Read };
ReadBack readWorkbook(const QString& path, Layout layout = Layout::Skip);

// Writes the rows as the export command does: a new hidden workbook, every
// cell, save, close without saving, quit.
void exportRows(SpreadsheetApp& app, const Grid& rows, const QString& path);

// Empty when the grids hold the same texts, a missing cell counting as "";
// otherwise where they first differ.
QString gridMismatch(const Grid& actual, const Grid& expected);
// Empty when the workbook was read and holds exactly `expected`; otherwise
// the reader's failure or the first difference.
QString readBackMismatch(const ReadBack& book, const Grid& expected);

QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
QStringList filesIn(const QString& folder);

// A header and `records` rows of `columns` distinct texts, some Chinese.
Grid sampleGrid(int records, int columns);

// While it lives, the folder refuses new files: its write permission goes, and
// so does this thread's power to override permissions (the tests may run as root).
class WriteProtectedFolder {
public:
    explicit WriteProtectedFolder(const QString& folder);
    ~WriteProtectedFolder();

private:
    QString folder_;
    bool droppedOverride_ = false;
};

// While it lives, files of this process cannot grow beyond `bytes`: a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace corvane::test
