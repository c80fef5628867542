/*
 * Moves bytes to and between Qt devices and throws an Error when a step fails. writeZeros() and
 * copyDevice() send their blocks through the pointer form of writeBytes(), which alone deals with
 * partial writes. Writing and flushing clear `errno` first, so that failure() can tell a fresh
 * system reason from a stale one.
 */
#include "FileOutput.h"

#include <cerrno>

#include "Error.h"
#include "SystemError.h"

namespace corvane::fileoutput {

namespace {
constexpr qint64 kBlockSize = 64 * 1024;

// The reason of the call that just failed: the system's, when it left one.
Error failure(const QIODevice& device, int error) {
    return Error(error != 0 ? systemErrorText(error) : device.errorString());
}
}  // namespace

void writeBytes(QIODevice& out, const char* data, qint64 size) {
    while (size > 0) {
        errno = 0;
        const qint64 written = out.write(data, size);
        // Zero bytes written counts as a failure too; otherwise the loop would never end.
        if (written <= 0) throw failure(out, errno);
        data += written;
        size -= written;
    }
}

void writeBytes(QIODevice& out, const QByteArray& bytes) {
    writeBytes(out, bytes.constData(), bytes.size());
}

void writeZeros(QIODevice& out, qint64 count) {
    static const QByteArray zeros(kBlockSize, '\0');
    while (count > 0) {
        const qint64 block = qMin(count, kBlockSize);
        writeBytes(out, zeros.constData(), block);
        count -= block;
    }
}

void flush(QFileDevice& out) {
    errno = 0;
    if (!out.flush() || out.error() != QFileDevice::NoError) throw failure(out, errno);
}

// Writes at the current position of `out`, which is not rewound, and leaves `from` at its end.
void copyDevice(QIODevice& from, QIODevice& out) {
    if (!from.seek(0)) throw Error(from.errorString());
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(block.data(), block.size());
        if (got < 0) throw Error(from.errorString());
        if (got == 0) break;
        writeBytes(out, block.constData(), got);
    }
}

std::unique_ptr<QTemporaryFile> openScratchFile() {
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open()) throw Error(QStringLiteral("无法创建临时文件：%1").arg(file->errorString()));
    return file;
}

}  // namespace corvane::fileoutput
