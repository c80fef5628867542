// corvane-sheet-reader FILE: reads the rows of one file to import and writes
// them as frames (RowFrames.h) to its standard output, for the program that
// started it under limits of memory and time. A damaged or hostile file can
// crash or exhaust this process only.
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <new>

#include "RowFrames.h"
#include "SheetFile.h"

namespace {

// Frames gathered and written a block at a time.
class FrameWriter {
public:
    explicit FrameWriter(int fd) : fd_(fd) {}
    QByteArray& buffer() { return buffer_; }
    bool flushIfFull() { return buffer_.size() < kBlock || flush(); }
    bool flush() {
        const char* data = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            left -= n;
        }
        buffer_.clear();
        return true;
    }

private:
    static constexpr qsizetype kBlock = 64 * 1024;
    int fd_;
    QByteArray buffer_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    if (argc != 2) {
        std::fputs("usage: corvane-sheet-reader FILE\n", stderr);
        return 2;
    }
    // The frames keep the descriptor; whatever a library prints goes to
    // standard error, not into the frames.
    const int out = ::dup(STDOUT_FILENO);
    if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    FrameWriter writer(out);
    try {
        const std::unique_ptr<SheetReader> reader = openSheetInProcess(QFile::decodeName(argv[1]));
        QStringList cells;
        while (reader->nextRow(cells)) {
            rowframes::appendRow(writer.buffer(), cells, reader->percentRead());
            if (!writer.flushIfFull()) return 1;
        }
        rowframes::appendEnd(writer.buffer());
    } catch (const ImportFileError& e) {
        rowframes::appendError(writer.buffer(), e.message());
    } catch (const std::bad_alloc&) {
        // Past the memory limit: no last frame, and the program takes the
        // file as one too complex to read.
        return 3;
    }
    return writer.flush() ? 0 : 1;
}
