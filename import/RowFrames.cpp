/*
 * Packs rows, errors and the closing mark into frames for a pipe, and takes them apart again. The
 * append functions add one whole frame behind whatever the buffer already holds. The receiver
 * calls readHeader() first, then readRow() on a row's complete payload; neither compares the
 * length with kMaxPayload, so that check belongs to the caller.
 */
#include "RowFrames.h"

namespace corvane::rowframes {

namespace {

// Lengths take seven bits a byte, low bits first: one byte for most cells.
void appendLength(QByteArray& out, quint32 value) {
    // 300 becomes AC 02: its low seven bits, 44, with the high bit set because more follows, then
    // 300 >> 7 = 2.
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

bool takeLength(QByteArrayView data, qsizetype& pos, quint32& value) {
    value = 0;
    for (int shift = 0; shift < 32; shift += 7) {
        if (pos >= data.size()) return false;
        const auto byte = static_cast<quint8>(data[pos++]);
        value |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

void appendHeader(QByteArray& out, char kind, quint32 length) {
    out.append(kind);
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((length >> (8 * i)) & 0xFF));
}

// The header goes in front of a payload whose length is known only once it
// is written.
void patchLength(QByteArray& out, qsizetype headerAt) {
    const auto length = static_cast<quint32>(out.size() - headerAt - kHeaderBytes);
    for (int i = 0; i < 4; ++i)
        out[headerAt + 1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

}  // namespace

void appendRow(QByteArray& out, const QStringList& cells, int percent) {
    // An offset and not a pointer, since the appends below may move the buffer.
    const qsizetype headerAt = out.size();
    appendHeader(out, kRow, 0);
    out.append(static_cast<char>(qBound(0, percent, 100)));
    for (const QString& cell : cells) {
        const QByteArray utf8 = cell.toUtf8();
        appendLength(out, static_cast<quint32>(utf8.size()));
        out.append(utf8);
    }
    patchLength(out, headerAt);
}

void appendError(QByteArray& out, const QString& message) {
    const QByteArray utf8 = message.toUtf8();
    appendHeader(out, kError, static_cast<quint32>(utf8.size()));
    out.append(utf8);
}

void appendEnd(QByteArray& out) { appendHeader(out, kEnd, 0); }

Header readHeader(const char* data) {
    Header header;
    header.kind = data[0];
    // Without the step through quint8, a byte of 0x80 or more could be negative and overwrite the
    // higher bytes of the length.
    for (int i = 0; i < 4; ++i)
        header.length |= quint32(static_cast<quint8>(data[1 + i])) << (8 * i);
    return header;
}

bool readRow(QByteArrayView payload, QStringList& cells, int& percent) {
    cells.clear();
    if (payload.isEmpty()) return false;
    percent = static_cast<quint8>(payload[0]);
    qsizetype pos = 1;
    while (pos < payload.size()) {
        quint32 length = 0;
        // The length is held against what is left before the cell is read. On false, `cells` may
        // keep the cells before the bad one.
        if (!takeLength(payload, pos, length) || length > quint64(payload.size() - pos))
            return false;
        cells.append(QString::fromUtf8(payload.data() + pos, length));
        pos += length;
    }
    return percent <= 100;
}

}  // namespace corvane::rowframes
