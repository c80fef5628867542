#pragma once

#include <QByteArray>
#include <functional>

#include "ReaderProcess.h"
#include "SheetReader.h"

namespace corvane {

// Called while the reader waits for rows that do not come (a workbook whose
// shared strings take long to read), about ten times a second with the
// percentage read so far; false stops the reading with ImportCancelled.
using ReadingWait = std::function<bool(int percent)>;

// openSheet() with a say in long waits.
std::unique_ptr<SheetReader> openSheet(const QString& path, ReadingWait wait);

// The rows of a file as a reading process of its own reads them (see
// corvane-sheet-reader). A reader that crashes, passes its limits of memory
// or time, or sends a row larger than the program keeps, ends the reading
// with "文件已损坏或过于复杂，无法导入：<file>"; what the reader says is wrong
// with the file reaches the user with its own words.
class IsolatedSheetReader final : public SheetReader {
public:
    // Throws ImportFileError when the file cannot be read at all.
    IsolatedSheetReader(const QString& path, ReadingWait wait = {});
    ~IsolatedSheetReader() override;  // ends the reading process

    bool nextRow(QStringList& cells) override;
    int percentRead() const override { return percent_; }

    // The reading process, while it runs.
    pid_t readerPid() const { return process_.pid(); }

    // Where the reading program is: beside the running program, else where
    // the build put it.
    static QString program();

    // The limits the reading process runs under.
    static constexpr qint64 kAddressSpaceBytes = 1LL << 30;
    static constexpr int kCpuSeconds = 120;
    // Longer than this without a byte from the reader is a reader that hangs.
    static constexpr int kSilenceMs = 180'000;

private:
    bool readFrame(QStringList& cells);  // false after the last row
    bool fill(qsizetype bytes);          // false when the pipe closed first
    [[noreturn]] void failUnreadable();

    QString displayName_;
    ReadingWait wait_;
    ReaderProcess process_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    int percent_ = 0;
    bool done_ = false;
    // The first frame is read at the start, so that a file the reader
    // refuses is refused by openSheet() as by the readers themselves.
    QStringList firstRow_;
    bool haveFirstRow_ = false;
};

}  // namespace corvane
