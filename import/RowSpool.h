#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

#include "SheetReader.h"

namespace corvane {

// The rows of a sheet as the first pass read them, kept in a scratch file
// (UTF-8, each text after its length) so that the passes after it — new
// counts for the preview, the import itself — read them back without parsing
// the workbook again. Removed with the spool.
class RowSpool {
public:
    RowSpool();  // throws ImportFileError when no scratch file can be made
    ~RowSpool();

    void append(const QStringList& cells);
    // Writes what is still buffered; call before reading.
    void finish();

    // A reader of the rows from the first (the spool must outlive it).
    std::unique_ptr<SheetReader> reader();

private:
    class Reader;
    void flush();

    QTemporaryFile file_;
    QByteArray buffer_;
};

// Reads through another reader and keeps every row in a spool.
class SpoolingReader final : public SheetReader {
public:
    SpoolingReader(std::unique_ptr<SheetReader> source, RowSpool& spool)
        : source_(std::move(source)), spool_(spool) {}
    bool nextRow(QStringList& cells) override {
        if (!source_->nextRow(cells)) return false;
        spool_.append(cells);
        return true;
    }
    int percentRead() const override { return source_->percentRead(); }

private:
    std::unique_ptr<SheetReader> source_;
    RowSpool& spool_;
};

}  // namespace corvane
