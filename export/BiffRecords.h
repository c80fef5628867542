#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The fixed records of our BIFF8 workbook stream. Each record is a 16-bit type,
// a 16-bit payload length and the payload (at most kMaxPayload bytes).
namespace corvane::biff {

constexpr int kMaxPayload = 8224;

constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kLabelSst = 0x00FD;

// The cells' formats, after the 16 style formats: text and numbers (General),
// the heading row (bold), and date-times (kDateTimeFormat).
constexpr quint16 kCellXf = 16;
constexpr quint16 kHeadingXf = 17;
constexpr quint16 kDateTimeXf = 18;

QByteArray record(quint16 type, const QByteArray& payload);

// The heading row's autofilter: its columns, and the last row it covers.
struct AutoFilter {
    quint16 columns = 0;  // none when 0
    quint16 lastRow = 0;
};

// Globals from BOF to the names; `sheetOffset` is the stream offset of the
// sheet's BOF. The size does not depend on the offset.
QByteArray globalsHead(quint32 sheetOffset, const AutoFilter& filter);

// The cells' area; `rowEnd` and `columnEnd` are one past the last ones used.
struct Dimensions {
    quint32 firstRow = 0;
    quint32 rowEnd = 0;
    quint16 firstColumn = 0;
    quint16 columnEnd = 0;
};

// BOF, the columns' widths (in 1/256 of a character; 0 leaves a column as it
// is), the autofilter's record and DIMENSIONS.
QByteArray sheetHead(const Dimensions& dimensions, const QVector<quint16>& columnWidths,
                     const AutoFilter& filter);
QByteArray labelSst(quint16 row, quint16 column, quint16 xf, quint32 stringIndex);
// A number cell: RK when the value is a small whole number, else NUMBER.
QByteArray number(quint16 row, quint16 column, quint16 xf, double value);
// WINDOW2, with the first row frozen when `frozenHeading`, and EOF.
QByteArray sheetTail(bool frozenHeading);
QByteArray endOfFile();

}  // namespace corvane::biff
