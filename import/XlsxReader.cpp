/*
 * Turns the XML parts of a workbook into rows of text. The constructor follows the relationships
 * from the package to the workbook and on to its sheet, styles and shared strings, loads the last
 * two, and leaves xml_ just inside sheetData. After that nextRow() pulls at most one row element
 * per call through readRow(), where cellValue() turns a cell into text with the help of the loaded
 * tables. rows_ is the number of the last row reached, gaps included, and done_ marks the end. The
 * parser does not throw by itself: loops end on an error, and failXml() reports it.
 */
#include "XlsxReader.h"

#include <QDir>
#include <QHash>
#include <algorithm>

namespace corvane {

namespace {

const QString kDocumentRels = QStringLiteral("_rels/.rels");
const QString kDefaultWorkbook = QStringLiteral("xl/workbook.xml");

// Only the end of a relationship type is compared, because the transitional and strict forms of
// the format use different URIs that end alike.
bool endsWith(const QString& type, const char* suffix) {
    return type.endsWith(QLatin1String(suffix));
}

// Part names are relative to the folder of the part that refers to them,
// unless they begin with "/".
QString resolvePart(const QString& fromPart, const QString& target) {
    // Entries in the archive have no leading slash, so it is dropped. Otherwise, from
    // xl/workbook.xml, worksheets/sheet1.xml gives xl/worksheets/sheet1.xml, and cleanPath() folds
    // a ../ in it.
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    const qsizetype slash = fromPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : fromPart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// xl/workbook.xml gives xl/_rels/workbook.xml.rels. Without a slash lastIndexOf() gives -1, so
// left(0) is empty and mid(0) is the whole name.
QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Office escapes characters XML cannot carry as "_xHHHH_" (and "_" itself as
// "_x005F_" where it would be mistaken for one).
QString decodeEscapes(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters, so its last underscore sits at i + 6. _x005F_x000D_ gives
        // the literal _x000D_: the first seven become an underscore and the scan goes on after
        // them, so the rest no longer looks like an escape.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() &&
            text.at(i + 1) == QLatin1Char('x') && text.at(i + 6) == QLatin1Char('_')) {
            int value = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int d = hexDigit(text.at(i + k));
                ok = d >= 0;
                value = value * 16 + d;
            }
            if (ok) {
                out += QChar(static_cast<char16_t>(value));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// "AB12" -> 27 (0-based column); -1 when the reference has no letters.
qsizetype columnOf(QStringView reference) {
    qsizetype column = 0;
    qsizetype letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') break;
        column = column * 26 + (u - u'A' + 1);
        // Stops a long run of letters from overflowing; the limit itself is returned because
        // readRow() refuses a column at or past it.
        if (column > sheetlimits::kMaxColumns) return sheetlimits::kMaxColumns;
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

// 2024-03-05T00:00:00Z becomes 2024-03-05, and 2024-03-05T14:30:00.250 becomes 2024-03-05
// 14:30:00. The Z goes first, since the test for midnight looks at the end of the text.
QString isoDateText(const QString& text) {
    QString out = text.trimmed();
    out.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (out.endsWith(QLatin1Char('Z'))) out.chop(1);
    if (out.endsWith(QLatin1String(" 00:00:00"))) out.chop(9);
    const qsizetype dot = out.indexOf(QLatin1Char('.'));
    if (dot > 0) out.truncate(dot);
    return out;
}

}  // namespace

XlsxReader::XlsxReader(const QString& path) : zip_(path) {
    const QString workbook = findWorkbookPart();
    QString sheetId;
    readWorkbook(workbook, &sheetId);

    QString sheetPart, stylesPart, stringsPart;
    const QString rels = relsPartOf(workbook);
    if (zip_.contains(rels)) {
        for (const Relationship& r : readRelationships(rels)) {
            const QString part = resolvePart(workbook, r.target);
            if (endsWith(r.type, "/worksheet") && r.id == sheetId) sheetPart = part;
            if (endsWith(r.type, "/styles")) stylesPart = part;
            if (endsWith(r.type, "/sharedStrings")) stringsPart = part;
        }
    }
    // With no matching relationship the usual part name is tried. It is not looked up first: if it
    // is missing, openPart() below throws.
    if (sheetPart.isEmpty()) sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    if (stylesPart.isEmpty() && zip_.contains(QStringLiteral("xl/styles.xml")))
        stylesPart = QStringLiteral("xl/styles.xml");
    if (stringsPart.isEmpty() && zip_.contains(QStringLiteral("xl/sharedStrings.xml")))
        stringsPart = QStringLiteral("xl/sharedStrings.xml");

    // Missing styles are tolerated, and dates stored as serial numbers then come out as plain
    // numbers. A strings part that a relationship names has to exist, or openPart() throws, as
    // cells refer to its texts by index.
    if (!stylesPart.isEmpty() && zip_.contains(stylesPart)) readStyles(stylesPart);
    if (!stringsPart.isEmpty()) readSharedStrings(stringsPart);

    sheetSize_ = zip_.declaredSize(sheetPart);
    sheet_ = zip_.openPart(sheetPart);
    // Taken after the other parts are read and before any byte of the sheet, so that percentRead()
    // counts the sheet alone.
    inflatedBeforeSheet_ = zip_.inflatedBytes();
    xml_ = std::make_unique<QXmlStreamReader>(sheet_.get());
    while (!xml_->atEnd()) {
        if (xml_->readNext() == QXmlStreamReader::StartElement &&
            xml_->name() == QLatin1String("sheetData"))
            return;
    }
    if (xml_->hasError()) failXml(*xml_, *sheet_);
    done_ = true;  // a sheet without cells
}

// Members go in reverse order of declaration: the parser, then its device, then the archive they
// read from. Keep zip_ declared before sheet_, and sheet_ before xml_.
XlsxReader::~XlsxReader() = default;

QString XlsxReader::findWorkbookPart() {
    if (zip_.contains(kDocumentRels)) {
        for (const Relationship& r : readRelationships(kDocumentRels))
            if (endsWith(r.type, "/officeDocument")) return resolvePart(QString(), r.target);
    }
    return kDefaultWorkbook;
}

QList<XlsxReader::Relationship> XlsxReader::readRelationships(const QString& relsPart) {
    QList<Relationship> result;
    auto part = zip_.openPart(relsPart);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() != QLatin1String("Relationship")) continue;
        const QXmlStreamAttributes a = xml.attributes();
        result.append({a.value(QLatin1String("Id")).toString(),
                       a.value(QLatin1String("Type")).toString(),
                       a.value(QLatin1String("Target")).toString()});
        if (result.size() > 10000) break;
    }
    if (xml.hasError()) failXml(xml, *part);
    return result;
}

void XlsxReader::readWorkbook(const QString& workbookPart, QString* firstSheetId) {
    auto part = zip_.openPart(workbookPart);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            date1904_ = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            // The attribute wanted is normally written r:id; name() is the part after the prefix,
            // so any prefix matches and sheetId does not. The return at the first sheet element
            // means workbookPr has to come earlier, as the format orders it.
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == QLatin1String("id"))
                    *firstSheetId = attribute.value().toString();
            return;
        }
    }
    if (xml.hasError()) failXml(xml, *part);
    throw ImportFileError(QStringLiteral("“%1”中没有工作表。").arg(zip_.displayName()));
}

void XlsxReader::readStyles(const QString& stylesPart) {
    auto part = zip_.openPart(stylesPart);
    QXmlStreamReader xml(part.get());
    // Format codes the file defines, by id. The format puts them before the cell formats, so they
    // are complete when the first xf is looked up.
    QHash<int, celltext::DateFormat> custom;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) break;
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            custom.insert(
                a.value(QLatin1String("numFmtId")).toInt(),
                celltext::classifyFormatCode(a.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            // The xf elements of cellStyleXfs come earlier and must not be stored: the style of a
            // cell is an index into cellXfs alone, so extra entries would shift the formats.
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            cellFormats_.push_back(custom.contains(id) ? custom.value(id)
                                                       : celltext::classifyBuiltinFormat(id));
            if (cellFormats_.size() > 1'000'000) break;
        }
    }
    if (xml.hasError()) failXml(xml, *part);
}

QString XlsxReader::readRichText(QXmlStreamReader& xml) {
    // Collects the <t> texts of the element, leaving out phonetic runs.
    QString text;
    // Starts at 1 for the element the caller has already entered; the loop ends when that
    // element's end brings depth to 0.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t")) {
                const QString part = xml.readElementText();
                // readElementText() has consumed the end of the element, so the ++depth above is
                // undone here.
                --depth;
                if (!phonetic) text += part;
                if (text.size() > sheetlimits::kMaxCellChars)
                    throw ImportFileError(
                        QStringLiteral("“%1”中有单元格的文字超过 %2 个字符，无法导入。")
                            .arg(zip_.displayName())
                            .arg(sheetlimits::kMaxCellChars));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh")) --phonetic;
        }
    }
    // Decoding waits until the runs are joined, and withoutNul() comes last because an escape can
    // itself produce a NUL.
    return celltext::withoutNul(decodeEscapes(text));
}

void XlsxReader::readSharedStrings(const QString& stringsPart) {
    auto part = zip_.openPart(stringsPart);
    QXmlStreamReader xml(part.get());
    // The leading 0 gives n strings n + 1 offsets. Name, an empty string and City are stored as 0,
    // 4, 4, 8: an empty string still adds an offset, so that later indexes stay right.
    sharedOffsets_.push_back(0);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("sst")) {
            // A count the file states is only a hint, and may be hostile.
            const qint64 unique = xml.attributes().value(QLatin1String("uniqueCount")).toLongLong();
            if (unique > 0) sharedOffsets_.reserve(std::min<qint64>(unique + 1, 1'000'000));
        } else if (xml.name() == QLatin1String("si")) {
            sharedText_ += readRichText(xml);
            // Keeps the offsets within quint32 and stops the text at about two billion characters.
            if (sharedText_.size() > std::numeric_limits<quint32>::max() / 2)
                throw ImportFileError(
                    QStringLiteral("“%1”的文字内容过多，无法导入。").arg(zip_.displayName()));
            sharedOffsets_.push_back(static_cast<quint32>(sharedText_.size()));
        }
    }
    if (xml.hasError()) failXml(xml, *part);
    sharedText_.squeeze();
}

QString XlsxReader::cellValue(QXmlStreamReader& xml) {
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView type = a.value(QLatin1String("t"));
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    bool haveValue = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) break;
        if (token != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("v")) {
            value = xml.readElementText();
            haveValue = true;
        } else if (xml.name() == QLatin1String("is")) {
            value = readRichText(xml);
            haveValue = true;
        } else {
            xml.skipCurrentElement();  // the formula's own text, extensions
        }
    }
    if (!haveValue) return QString();
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        // With 3 strings there are 4 offsets: index 2 passes, as 3 is below 4, and index 3 fails.
        // Without a strings part the list is empty and no index passes.
        if (!ok || index < 0 || index + 1 >= static_cast<qint64>(sharedOffsets_.size()))
            throw ImportFileError(
                QStringLiteral("“%1”已损坏：单元格引用了不存在的文字。").arg(zip_.displayName()));
        const quint32 begin = sharedOffsets_[index];
        return sharedText_.mid(begin, sharedOffsets_[index + 1] - begin);
    }
    if (type == QLatin1String("inlineStr")) return value;
    if (type == QLatin1String("str")) return celltext::withoutNul(decodeEscapes(value));
    // An error such as #DIV/0! is imported as a blank cell.
    if (type == QLatin1String("e")) return QString();
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                     : QStringLiteral("FALSE");
    if (type == QLatin1String("d")) return isoDateText(value);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return celltext::withoutNul(value);
    // A cell without a style attribute uses entry 0, as toInt() gives 0. A style outside the table
    // is treated as no date.
    if (style >= 0 && style < static_cast<int>(cellFormats_.size()) && cellFormats_[style].isDate)
        return celltext::serialDate(number, date1904_, cellFormats_[style].timeOnly);
    return celltext::number(number);
}

bool XlsxReader::nextRow(QStringList& cells) {
    // Rows with no cells are not written at all: they come back as blank
    // rows, so that rows are numbered as the spreadsheet shows them.
    if (blanksBeforeHeld_ > 0) {
        --blanksBeforeHeld_;
        cells.clear();
        return true;
    }
    if (held_) {
        cells = std::move(heldRow_);
        held_ = false;
        return true;
    }
    if (!readRow(cells)) return false;
    // A gap. After two rows, one numbered 5 makes rows_ 3 in readRow(); blanksBeforeHeld_ becomes
    // 5 - 3 - 1 = 1 and rows_ 5. This call returns blank row 3, the next one blank row 4, and the
    // one after that the held row 5. A row without a number has rowNumber_ 0 and is not held.
    if (rowNumber_ > rows_) {
        // Checked before the blanks are handed out, since one short row element can claim a huge
        // number.
        if (rowNumber_ > sheetlimits::kMaxRows)
            throw ImportFileError(QStringLiteral("“%1”的行数超过 %2 行，无法导入。")
                                      .arg(zip_.displayName())
                                      .arg(sheetlimits::kMaxRows));
        blanksBeforeHeld_ = rowNumber_ - rows_ - 1;
        rows_ = rowNumber_;
        heldRow_ = std::move(cells);
        held_ = true;
        cells.clear();
        return true;
    }
    return true;
}

bool XlsxReader::readRow(QStringList& cells) {
    cells.clear();
    if (done_) return false;
    QXmlStreamReader& xml = *xml_;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData"))
            break;
        if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("row")) continue;
        rowNumber_ = xml.attributes().value(QLatin1String("r")).toLongLong();
        if (++rows_ > sheetlimits::kMaxRows)
            throw ImportFileError(QStringLiteral("“%1”的行数超过 %2 行，无法导入。")
                                      .arg(zip_.displayName())
                                      .arg(sheetlimits::kMaxRows));
        while (!xml.atEnd()) {
            const auto inner = xml.readNext();
            if (inner == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) break;
            if (inner != QXmlStreamReader::StartElement) continue;
            if (xml.name() != QLatin1String("c")) {
                xml.skipCurrentElement();
                continue;
            }
            if (++cells_ > sheetlimits::kMaxCells)
                throw ImportFileError(QStringLiteral("“%1”的单元格数量超过 %2 个，无法导入。")
                                          .arg(zip_.displayName())
                                          .arg(sheetlimits::kMaxCells));
            qsizetype column = columnOf(xml.attributes().value(QLatin1String("r")));
            if (column < 0) column = cells.size();
            if (column >= sheetlimits::kMaxColumns)
                throw ImportFileError(QStringLiteral("“%1”的列数超过 %2 列，无法导入。")
                                          .arg(zip_.displayName())
                                          .arg(sheetlimits::kMaxColumns));
            const QString value = cellValue(xml);
            // Skipped before the padding, so blank cells at the end of a row add no entries.
            if (value.isEmpty()) continue;
            while (cells.size() < column) cells.append(QString());
            if (cells.size() == column)
                cells.append(value);
            else
                cells[column] = value;
        }
        // The loop above also ends on a parse error; without this test a half-read row would be
        // returned as whole.
        if (xml.hasError()) failXml(xml, *sheet_);
        return true;
    }
    if (xml.hasError()) failXml(xml, *sheet_);
    done_ = true;
    return false;
}

// For 3,000,000 of 12,000,000 bytes this gives 25. It is clamped because the declared size need
// not match what comes out; when no size is declared it stays at 0 until done_.
int XlsxReader::percentRead() const {
    if (done_) return 100;
    if (sheetSize_ <= 0) return 0;
    const qint64 read = zip_.inflatedBytes() - inflatedBeforeSheet_;
    return static_cast<int>(std::clamp<qint64>(read * 100 / sheetSize_, 0, 100));
}

// The budget is asked first: a refused read looks to the parser like a file that ends too early,
// and would be reported as damage.
void XlsxReader::failXml(const QXmlStreamReader& xml, const QIODevice& part) const {
    if (zip_.overBudget()) zip_.failTooLarge();
    // A premature end may come from a failed read; then the text the device set says more than the
    // parser's. QIODevice gives "Unknown error" while none has been set.
    const bool deviceFailed = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                              !part.errorString().isEmpty() &&
                              part.errorString() != QLatin1String("Unknown error");
    zip_.failDamaged(deviceFailed ? part.errorString() : xml.errorString());
}

}  // namespace corvane
