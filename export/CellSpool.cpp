#include "CellSpool.h"

#include <array>
#include <cstring>

#include "Error.h"
#include "FileOutput.h"

namespace corvane {

namespace {

// Each cell: row, column and text length in UTF-16 units (three native 32-bit
// numbers), then the text's units. The file never leaves this process.
using CellHeader = std::array<quint32, 3>;

Error spoolError(const QTemporaryFile& file) {
    return Error(QStringLiteral("无法使用临时文件：%1").arg(file.errorString()));
}

}  // namespace

CellSpool::CellSpool() : file_(fileoutput::openScratchFile()) {}

void CellSpool::append(int row, int column, const QString& text) {
    if (broken_) throw spoolError(*file_);
    const CellHeader header{quint32(row), quint32(column), quint32(text.size())};
    try {
        fileoutput::writeBytes(*file_, reinterpret_cast<const char*>(header.data()), sizeof header);
        fileoutput::writeBytes(*file_, reinterpret_cast<const char*>(text.utf16()),
                               text.size() * qint64(sizeof(char16_t)));
    } catch (const Error&) {
        broken_ = true;  // a cell half written would garble every later one
        throw spoolError(*file_);
    }
    ++count_;
}

void CellSpool::forEach(const Visitor& visit) {
    if (broken_) throw spoolError(*file_);
    // Later cells go after the last one, however the reading ends.
    struct BackToEnd {
        QTemporaryFile& file;
        qint64 end;
        ~BackToEnd() { file.seek(end); }
    } backToEnd{*file_, file_->pos()};
    if (!file_->seek(0)) throw spoolError(*file_);
    QString text;
    for (qint64 i = 0; i < count_; ++i) {
        CellHeader header;
        if (file_->read(reinterpret_cast<char*>(header.data()), sizeof header) != sizeof header)
            throw spoolError(*file_);
        text.resize(qsizetype(header[2]));
        const qint64 bytes = text.size() * qint64(sizeof(char16_t));
        if (file_->read(reinterpret_cast<char*>(text.data()), bytes) != bytes)
            throw spoolError(*file_);
        visit(int(header[0]), int(header[1]), text);
    }
}

}  // namespace corvane
