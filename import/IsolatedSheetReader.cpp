/*
 * Gets the rows of a sheet from a separate reading process, as frames of a header and a payload
 * sent through a pipe. The constructor starts the process and reads one frame ahead, which
 * nextRow() hands out before it reads more. readFrame() interprets the frames, while fill() waits
 * for their bytes, calls the wait callback and enforces the silence limit. Only an end frame
 * counts as a proper end; a pipe that closes earlier is an error.
 */
#include "IsolatedSheetReader.h"

#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "CustomerImport.h"
#include "RowFrames.h"

namespace corvane {

namespace {

const QString kReaderName = QStringLiteral("corvane-sheet-reader");
constexpr int kPollMs = 100;
constexpr qsizetype kReadChunk = 64 * 1024;

}  // namespace

std::unique_ptr<SheetReader> openSheet(const QString& path) {
    return std::make_unique<IsolatedSheetReader>(path);
}

std::unique_ptr<SheetReader> openSheet(const QString& path, ReadingWait wait) {
    return std::make_unique<IsolatedSheetReader>(path, std::move(wait));
}

QString IsolatedSheetReader::program() {
    const QString beside =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
        QLatin1Char('/') + kReaderName;
    if (QFileInfo(beside).isExecutable()) return beside;
#ifdef CORVANE_SHEET_READER_BUILT
    const QString built = QStringLiteral(CORVANE_SHEET_READER_BUILT);
    if (QFileInfo(built).isExecutable()) return built;
#endif
    return beside;  // missing: the message names where it belongs
}

IsolatedSheetReader::IsolatedSheetReader(const QString& path, ReadingWait wait)
    : displayName_(QFileInfo(path).fileName()),
      wait_(std::move(wait)),
      process_(program(), path, {kAddressSpaceBytes, kCpuSeconds}) {
    // An end frame here leaves haveFirstRow_ false and done_ true, so a sheet without rows opens
    // normally and its first nextRow() returns false.
    haveFirstRow_ = readFrame(firstRow_);
}

IsolatedSheetReader::~IsolatedSheetReader() = default;

bool IsolatedSheetReader::fill(qsizetype bytes) {
    // Moving the rest only once half the buffer is consumed avoids a copy for every small row.
    // Pointers into buffer_ do not survive a call to this method.
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    int silentMs = 0;
    while (buffer_.size() - pos_ < bytes) {
        pollfd fd = {process_.output(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, kPollMs);
        if (ready < 0 && errno == EINTR) continue;
        // Each empty poll adds 100 ms, so the limit of 180,000 ms is reached after 1,800 of them
        // in a row; arriving bytes reset the count.
        if (ready == 0) {
            silentMs += kPollMs;
            if (wait_ && !wait_(percent_)) {
                process_.kill();
                throw ImportCancelled();
            }
            if (silentMs >= kSilenceMs) failUnreadable();
            continue;
        }
        // Asks for the whole missing part when a frame is larger than a chunk. The buffer is cut
        // back afterwards to what read() delivered.
        const qsizetype want = std::max(kReadChunk, bytes - (buffer_.size() - pos_));
        const qsizetype had = buffer_.size();
        buffer_.resize(had + want);
        ssize_t n;
        do n = ::read(process_.output(), buffer_.data() + had, static_cast<size_t>(want));
        while (n < 0 && errno == EINTR);
        buffer_.resize(had + std::max<qsizetype>(n, 0));
        if (n <= 0) return false;
        silentMs = 0;
    }
    return true;
}

bool IsolatedSheetReader::nextRow(QStringList& cells) {
    if (haveFirstRow_) {
        haveFirstRow_ = false;
        cells = std::move(firstRow_);
        firstRow_ = QStringList();
        return true;
    }
    return readFrame(cells);
}

bool IsolatedSheetReader::readFrame(QStringList& cells) {
    cells.clear();
    if (done_) return false;
    if (!fill(rowframes::kHeaderBytes)) failUnreadable();
    const rowframes::Header header = rowframes::readHeader(buffer_.constData() + pos_);
    // Checked before the payload is awaited, so a wrong length cannot make the buffer grow without
    // bound.
    if (header.length > rowframes::kMaxPayload) failUnreadable();
    // pos_ still stands at the header, hence the sum. The payload view is taken only afterwards,
    // because this call may move or reallocate the buffer.
    if (!fill(rowframes::kHeaderBytes + header.length)) failUnreadable();
    const QByteArrayView payload(buffer_.constData() + pos_ + rowframes::kHeaderBytes,
                                 header.length);
    switch (header.kind) {
        case rowframes::kRow:
            if (!rowframes::readRow(payload, cells, percent_)) failUnreadable();
            pos_ += rowframes::kHeaderBytes + header.length;
            return true;
        case rowframes::kError: {
            const QString message = QString::fromUtf8(payload);
            // Set before the throw, so a later nextRow() returns false instead of waiting on a
            // closed pipe.
            done_ = true;
            process_.finish();
            throw ImportFileError(message);
        }
        case rowframes::kEnd:
            done_ = true;
            percent_ = 100;
            process_.finish();
            return false;
        default:
            failUnreadable();
    }
}

void IsolatedSheetReader::failUnreadable() {
    done_ = true;
    process_.kill();
    throw ImportFileError(QStringLiteral("文件已损坏或过于复杂，无法导入：%1").arg(displayName_));
}

}  // namespace corvane
