/*
 * Stores rows in a temporary file and plays them back. A row is its cell count, then each cell's
 * byte length and UTF-8 bytes, with the numbers as four little-endian bytes. append() gathers rows
 * in memory and writes them in blocks; reader() writes out the rest and returns a Reader that
 * starts again at the first byte. Writing and reading share one file position, so append all rows
 * before the first reader, and finish with one reader before asking for another.
 */
#include "RowSpool.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>

namespace corvane {

namespace {

constexpr qsizetype kBlock = 1 << 20;

void appendCount(QByteArray& out, quint32 n) {
    const quint32 le = qToLittleEndian(n);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

[[noreturn]] void failScratch(const QString& detail) {
    throw ImportFileError(QStringLiteral("无法使用临时文件：%1").arg(detail));
}

}  // namespace

class RowSpool::Reader final : public SheetReader {
public:
    explicit Reader(QTemporaryFile& file) : file_(file), size_(file.size()) {
        if (!file_.seek(0)) failScratch(file_.errorString());
    }
    bool nextRow(QStringList& cells) override {
        cells.clear();
        quint32 count = 0;
        if (!take(&count)) return false;
        for (quint32 i = 0; i < count; ++i) {
            quint32 bytes = 0;
            // Once a row's count has been read its cells must follow, so running out here is an
            // error and not the end of the rows.
            if (!take(&bytes) || !fill(bytes)) failScratch(QStringLiteral("内容不完整"));
            cells.append(QString::fromUtf8(buffer_.constData() + pos_, bytes));
            pos_ += bytes;
        }
        return true;
    }
    int percentRead() const override {
        if (size_ <= 0) return 100;
        // Bytes fetched but not yet used don't count as read. With 1 MiB fetched from a 4 MiB file
        // and half of it unused, the result is 12, not 25.
        const qint64 done = file_.pos() - (buffer_.size() - pos_);
        return static_cast<int>(std::clamp<qint64>(done * 100 / size_, 0, 100));
    }

private:
    bool take(quint32* value) {
        if (!fill(sizeof *value)) return false;
        *value = qFromLittleEndian<quint32>(buffer_.constData() + pos_);
        pos_ += sizeof *value;
        return true;
    }
    // At least `bytes` unread bytes in the buffer; false at the end of the file.
    bool fill(qsizetype bytes) {
        if (buffer_.size() - pos_ >= bytes) return true;
        // Used bytes are dropped only when more are needed, which keeps the buffer to about a
        // block or one long cell. This moves the data, so pointers into the buffer don't survive a
        // call.
        buffer_.remove(0, pos_);
        pos_ = 0;
        while (buffer_.size() < bytes) {
            const QByteArray more = file_.read(std::max(kBlock, bytes - buffer_.size()));
            if (more.isEmpty()) return false;
            buffer_ += more;
        }
        return true;
    }

    QTemporaryFile& file_;
    qint64 size_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};

RowSpool::RowSpool()
    : file_(QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-import-XXXXXX"))) {
    if (!file_.open()) failScratch(file_.errorString());
}

RowSpool::~RowSpool() = default;

void RowSpool::append(const QStringList& cells) {
    appendCount(buffer_, static_cast<quint32>(cells.size()));
    for (const QString& cell : cells) {
        const QByteArray utf8 = cell.toUtf8();
        appendCount(buffer_, static_cast<quint32>(utf8.size()));
        buffer_ += utf8;
    }
    if (buffer_.size() >= kBlock) flush();
}

void RowSpool::flush() {
    if (buffer_.isEmpty()) return;
    if (file_.write(buffer_) != buffer_.size()) failScratch(file_.errorString());
    buffer_.clear();
}

void RowSpool::finish() {
    flush();
    if (!file_.flush()) failScratch(file_.errorString());
}

std::unique_ptr<SheetReader> RowSpool::reader() {
    finish();
    return std::make_unique<Reader>(file_);
}

}  // namespace corvane
