#include "BiffRecords.h"

#include "LittleEndian.h"

namespace corvane::biff {

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kWindow2 = 0x023E;

constexpr quint16 kBofGlobals = 0x0005;
constexpr quint16 kBofWorksheet = 0x0010;
constexpr int kFontCount = 5;  // readers skip index 4, so five records make four fonts
constexpr int kStyleXfCount = 16;

// A new workbook's first sheet, and its usual font in a Chinese installation.
const char16_t kSheetName[] = u"Sheet1";
const char16_t kFontName[] = u"宋体";
constexpr quint16 kFontHeight = 220;  // 11 pt in twentieths of a point

// Count byte, flags byte 1 (UTF-16LE) and the units.
void appendShortString(QByteArray& out, const QString& text) {
    le::appendU8(out, quint8(text.size()));
    le::appendU8(out, 0x01);
    le::appendUtf16(out, text.constData(), text.size());
}

QByteArray bof(quint16 substream) {
    QByteArray p;
    le::appendU16(p, 0x0600);  // BIFF8
    le::appendU16(p, substream);
    le::appendU16(p, 0x0DBB);  // build
    le::appendU16(p, 0x07CC);  // year
    le::appendU32(p, 0);       // file history
    le::appendU32(p, 0x06);    // lowest version that reads the file
    return record(kBof, p);
}

QByteArray codePage() {
    QByteArray p;
    le::appendU16(p, 1200);  // strings are UTF-16LE
    return record(kCodePage, p);
}

QByteArray window1() {
    QByteArray p;
    le::appendU16(p, 0);       // left
    le::appendU16(p, 0);       // top
    le::appendU16(p, 0x4000);  // width
    le::appendU16(p, 0x2000);  // height
    le::appendU16(p, 0x0038);  // scroll bars and sheet tabs shown
    le::appendU16(p, 0);       // active sheet
    le::appendU16(p, 0);       // first visible tab
    le::appendU16(p, 1);       // selected sheets
    le::appendU16(p, 600);     // tab bar width ratio, per mille
    return record(kWindow1, p);
}

QByteArray font() {
    QByteArray p;
    le::appendU16(p, kFontHeight);
    le::appendU16(p, 0);       // no bold/italic flags
    le::appendU16(p, 0x7FFF);  // automatic colour
    le::appendU16(p, 400);     // normal weight
    le::appendU16(p, 0);       // no super/subscript
    le::appendU8(p, 0);        // no underline
    le::appendU8(p, 0);        // family
    le::appendU8(p, 0);        // character set
    le::appendU8(p, 0);
    appendShortString(p, QString::fromUtf16(kFontName));
    return record(kFont, p);
}

// Font 0, format General, bottom aligned, no borders, automatic colours.
QByteArray xf(bool style) {
    QByteArray p;
    le::appendU16(p, 0);                        // font
    le::appendU16(p, 0);                        // number format: General
    le::appendU16(p, style ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent
    le::appendU8(p, 0x20);                      // alignment: general, bottom
    le::appendU8(p, 0);                         // rotation
    le::appendU8(p, 0);                         // indent, shrink, reading order
    le::appendU8(p, style ? 0xF4 : 0x00);       // attribute groups
    le::appendU32(p, 0);                        // border lines
    le::appendU32(p, 0);                        // border colours
    le::appendU16(p, 0x20C0);                   // pattern colours: automatic
    return record(kXf, p);
}

QByteArray normalStyle() {
    QByteArray p;
    le::appendU16(p, 0x8000);  // built-in, XF 0
    le::appendU8(p, 0);        // "Normal"
    le::appendU8(p, 0xFF);     // no outline level
    return record(kStyle, p);
}

QByteArray boundSheet(quint32 sheetOffset) {
    QByteArray p;
    le::appendU32(p, sheetOffset);
    le::appendU8(p, 0);  // visible
    le::appendU8(p, 0);  // worksheet
    appendShortString(p, QString::fromUtf16(kSheetName));
    return record(kBoundSheet, p);
}

}  // namespace

QByteArray record(quint16 type, const QByteArray& payload) {
    Q_ASSERT(payload.size() <= kMaxPayload);
    QByteArray out;
    out.reserve(4 + payload.size());
    le::appendU16(out, type);
    le::appendU16(out, quint16(payload.size()));
    out.append(payload);
    return out;
}

QByteArray globalsHead(quint32 sheetOffset) {
    QByteArray out = bof(kBofGlobals);
    out += codePage();
    out += window1();
    for (int i = 0; i < kFontCount; ++i) out += font();
    for (int i = 0; i < kStyleXfCount; ++i) out += xf(true);
    out += xf(false);
    out += normalStyle();
    out += boundSheet(sheetOffset);
    return out;
}

QByteArray sheetHead(const Dimensions& dimensions) {
    QByteArray p;
    le::appendU32(p, dimensions.firstRow);
    le::appendU32(p, dimensions.rowEnd);
    le::appendU16(p, dimensions.firstColumn);
    le::appendU16(p, dimensions.columnEnd);
    le::appendU16(p, 0);
    return bof(kBofWorksheet) + record(kDimensions, p);
}

QByteArray labelSst(quint16 row, quint16 column, quint32 stringIndex) {
    QByteArray p;
    le::appendU16(p, row);
    le::appendU16(p, column);
    le::appendU16(p, kCellXf);
    le::appendU32(p, stringIndex);
    return record(kLabelSst, p);
}

QByteArray sheetTail() {
    QByteArray p;
    le::appendU16(p, 0x06B6);  // grid, headers, zeros, outline symbols; selected; paged
    le::appendU16(p, 0);       // top row
    le::appendU16(p, 0);       // left column
    le::appendU16(p, 0x40);    // automatic grid colour
    le::appendU16(p, 0);
    le::appendU16(p, 0);  // page break preview zoom: default
    le::appendU16(p, 0);  // normal zoom: default
    le::appendU32(p, 0);
    return record(kWindow2, p) + endOfFile();
}

QByteArray endOfFile() { return record(kEof, QByteArray()); }

}  // namespace corvane::biff
