#include "BiffRecords.h"

#include <cmath>
#include <cstring>

#include "CellValues.h"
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
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kSupBook = 0x01AE;
constexpr quint16 kExternSheet = 0x0017;
constexpr quint16 kName = 0x0018;
constexpr quint16 kDefColWidth = 0x0055;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kAutoFilterInfo = 0x009D;
constexpr quint16 kPane = 0x0041;
constexpr quint16 kSelection = 0x001D;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;

constexpr quint16 kBofGlobals = 0x0005;
constexpr quint16 kBofWorksheet = 0x0010;
constexpr int kFontCount = 5;     // readers skip index 4, so five records make four fonts
constexpr quint16 kBoldFont = 6;  // the sixth record, index 4 being skipped
constexpr int kStyleXfCount = 16;
constexpr quint16 kDateTimeFormatIndex = 164;  // the first of a workbook's own formats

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

QByteArray font(bool bold) {
    QByteArray p;
    le::appendU16(p, kFontHeight);
    le::appendU16(p, bold ? 0x0001 : 0);  // the bold flag, which older readers look at
    le::appendU16(p, 0x7FFF);             // automatic colour
    le::appendU16(p, bold ? 700 : 400);   // weight
    le::appendU16(p, 0);                  // no super/subscript
    le::appendU8(p, 0);                   // no underline
    le::appendU8(p, 0);                   // family
    le::appendU8(p, 0);                   // character set
    le::appendU8(p, 0);
    appendShortString(p, QString::fromUtf16(kFontName));
    return record(kFont, p);
}

QByteArray numberFormat(quint16 index, const QString& code) {
    QByteArray p;
    le::appendU16(p, index);
    le::appendU16(p, quint16(code.size()));
    le::appendU8(p, 0x01);
    le::appendUtf16(p, code.constData(), code.size());
    return record(kFormat, p);
}

// Bottom aligned, no borders, automatic colours. A cell XF marks the attribute
// groups it sets itself rather than taking them from the style (font 0, General).
QByteArray xf(bool style, quint16 font = 0, quint16 format = 0) {
    quint8 groups = style ? 0xF4 : 0x00;
    if (!style && font != 0) groups |= 0x08;
    if (!style && format != 0) groups |= 0x04;
    QByteArray p;
    le::appendU16(p, font);
    le::appendU16(p, format);
    le::appendU16(p, style ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent
    le::appendU8(p, 0x20);                      // alignment: general, bottom
    le::appendU8(p, 0);                         // rotation
    le::appendU8(p, 0);                         // indent, shrink, reading order
    le::appendU8(p, groups);
    le::appendU32(p, 0);       // border lines
    le::appendU32(p, 0);       // border colours
    le::appendU16(p, 0x20C0);  // pattern colours: automatic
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

// The autofilter's range is the sheet's hidden built-in name _FilterDatabase,
// a 3D reference that goes through the workbook's table of sheet references.
QByteArray sheetReferences() {
    QByteArray book;
    le::appendU16(book, 1);       // sheets in this workbook
    le::appendU16(book, 0x0401);  // the workbook itself
    QByteArray sheets;
    le::appendU16(sheets, 1);  // one reference:
    le::appendU16(sheets, 0);  // to the workbook above,
    le::appendU16(sheets, 0);  // from its first sheet
    le::appendU16(sheets, 0);  // to its first sheet
    return record(kSupBook, book) + record(kExternSheet, sheets);
}

QByteArray filterDatabaseName(const AutoFilter& filter) {
    constexpr quint8 kFilterDatabase = 0x0D;
    constexpr quint8 kArea3d = 0x3B;
    QByteArray formula;
    le::appendU8(formula, kArea3d);
    le::appendU16(formula, 0);  // the one sheet reference
    le::appendU16(formula, 0);  // first row
    le::appendU16(formula, filter.lastRow);
    le::appendU16(formula, 0);  // first column, absolute
    le::appendU16(formula, quint16(filter.columns - 1));

    QByteArray p;
    le::appendU16(p, 0x0021);  // hidden, built-in
    le::appendU8(p, 0);        // no shortcut key
    le::appendU8(p, 1);        // name length: the built-in's code
    le::appendU16(p, quint16(formula.size()));
    le::appendU16(p, 0);
    le::appendU16(p, 1);  // local to the first sheet
    le::appendU32(p, 0);  // no menu, description, help or status texts
    le::appendU8(p, 0);   // 8-bit characters
    le::appendU8(p, kFilterDatabase);
    p += formula;
    return record(kName, p);
}

QByteArray frozenPane() {
    QByteArray pane;
    le::appendU16(pane, 0);  // no columns frozen
    le::appendU16(pane, 1);  // one row frozen
    le::appendU16(pane, 1);  // first row shown below
    le::appendU16(pane, 0);  // first column shown
    le::appendU16(pane, 2);  // active pane: the lower one
    QByteArray selection;
    le::appendU8(selection, 2);   // in the lower pane,
    le::appendU16(selection, 1);  // cell A2 is active
    le::appendU16(selection, 0);
    le::appendU16(selection, 0);
    le::appendU16(selection, 1);  // one range, A2:A2
    le::appendU16(selection, 1);
    le::appendU16(selection, 1);
    le::appendU8(selection, 0);
    le::appendU8(selection, 0);
    return record(kPane, pane) + record(kSelection, selection);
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

QByteArray globalsHead(quint32 sheetOffset, const AutoFilter& filter) {
    QByteArray out = bof(kBofGlobals);
    out += codePage();
    out += window1();
    for (int i = 0; i < kFontCount; ++i) out += font(false);
    out += font(true);
    out += numberFormat(kDateTimeFormatIndex, QString::fromLatin1(cellvalues::kDateTimeFormat));
    for (int i = 0; i < kStyleXfCount; ++i) out += xf(true);
    out += xf(false);                           // kCellXf
    out += xf(false, kBoldFont);                // kHeadingXf
    out += xf(false, 0, kDateTimeFormatIndex);  // kDateTimeXf
    out += normalStyle();
    out += boundSheet(sheetOffset);
    if (filter.columns > 0) out += sheetReferences() + filterDatabaseName(filter);
    return out;
}

QByteArray sheetHead(const Dimensions& dimensions, const QVector<quint16>& columnWidths,
                     const AutoFilter& filter) {
    QByteArray out = bof(kBofWorksheet);
    QByteArray standard;
    le::appendU16(standard, 8);  // the usual width of other columns
    out += record(kDefColWidth, standard);
    for (qsizetype c = 0; c < columnWidths.size(); ++c) {
        if (columnWidths.at(c) == 0) continue;
        QByteArray p;
        le::appendU16(p, quint16(c));
        le::appendU16(p, quint16(c));
        le::appendU16(p, columnWidths.at(c));
        le::appendU16(p, kCellXf);
        le::appendU16(p, 0x0002);  // width set on purpose
        le::appendU16(p, 0);
        out += record(kColInfo, p);
    }
    if (filter.columns > 0) {
        QByteArray p;
        le::appendU16(p, filter.columns);
        out += record(kAutoFilterInfo, p);
    }
    QByteArray p;
    le::appendU32(p, dimensions.firstRow);
    le::appendU32(p, dimensions.rowEnd);
    le::appendU16(p, dimensions.firstColumn);
    le::appendU16(p, dimensions.columnEnd);
    le::appendU16(p, 0);
    return out + record(kDimensions, p);
}

QByteArray labelSst(quint16 row, quint16 column, quint16 xf, quint32 stringIndex) {
    QByteArray p;
    le::appendU16(p, row);
    le::appendU16(p, column);
    le::appendU16(p, xf);
    le::appendU32(p, stringIndex);
    return record(kLabelSst, p);
}

QByteArray number(quint16 row, quint16 column, quint16 xf, double value) {
    QByteArray p;
    le::appendU16(p, row);
    le::appendU16(p, column);
    le::appendU16(p, xf);
    // RK holds a whole number of 30 bits (shifted left by two, flag 2 set).
    constexpr double kRkLimit = 1 << 29;
    if (value == std::floor(value) && value >= -kRkLimit && value < kRkLimit) {
        le::appendU32(p, (quint32(qint32(value)) << 2) | 0x02);
        return record(kRk, p);
    }
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    le::appendU64(p, bits);
    return record(kNumber, p);
}

QByteArray sheetTail(bool frozenHeading) {
    // Grid, headers, zeros, outline symbols; selected; paged; and when frozen,
    // frozen panes without a split line.
    const quint16 options = frozenHeading ? 0x07BE : 0x06B6;
    QByteArray p;
    le::appendU16(p, options);
    le::appendU16(p, 0);     // top row
    le::appendU16(p, 0);     // left column
    le::appendU16(p, 0x40);  // automatic grid colour
    le::appendU16(p, 0);
    le::appendU16(p, 0);  // page break preview zoom: default
    le::appendU16(p, 0);  // normal zoom: default
    le::appendU32(p, 0);
    return record(kWindow2, p) + (frozenHeading ? frozenPane() : QByteArray()) + endOfFile();
}

QByteArray endOfFile() { return record(kEof, QByteArray()); }

}  // namespace corvane::biff
