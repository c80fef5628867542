#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The fixed records of our BIFF8 workbook stream. Each record is a 16-bit type,
// a 16-bit payload length and the payload (at most kMaxPayload bytes).
namespace corvane::biff {

constexpr int kMaxPayload = 8224;

constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kLabelSst = 0x00FD;

// Index of the one cell format every cell uses, after the 16 style formats.
constexpr quint16 kCellXf = 16;

QByteArray record(quint16 type, const QByteArray& payload);

// Globals from BOF to BOUNDSHEET; `sheetOffset` is the stream offset of the
// sheet's BOF. The size does not depend on the offset.
QByteArray globalsHead(quint32 sheetOffset);

// The cells' area; `rowEnd` and `columnEnd` are one past the last ones used.
struct Dimensions {
    quint32 firstRow = 0;
    quint32 rowEnd = 0;
    quint16 firstColumn = 0;
    quint16 columnEnd = 0;
};

QByteArray sheetHead(const Dimensions& dimensions);  // BOF and DIMENSIONS
QByteArray labelSst(quint16 row, quint16 column, quint32 stringIndex);
QByteArray sheetTail();  // WINDOW2 and EOF
QByteArray endOfFile();

}  // namespace corvane::biff
