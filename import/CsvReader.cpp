/*
 * Reads a delimited text file row by row through a decoded character buffer. The constructor
 * settles the encoding, skips the byte order mark and decodes a sample from which the separator is
 * chosen; the same buffer then serves the first rows, so nothing is read twice. nextRow() runs a
 * small state machine over getChar(), which calls fill() whenever the buffer is used up. Oversized
 * cells, too many columns and an unclosed quote end the reading with ImportFileError.
 */
#include "CsvReader.h"

#include <QFileInfo>
#include <algorithm>

#include "CellText.h"

namespace corvane {

namespace {

constexpr qint64 kChunk = 1 << 20;
constexpr qsizetype kSampleChars = 64 * 1024;
constexpr int kSampleLines = 20;

// Separators outside quotes on each of the first lines of the sample.
QList<int> separatorCounts(QStringView sample, QChar separator) {
    QList<int> counts{0};
    bool quoted = false;
    for (QChar c : sample) {
        // A doubled quote toggles twice and so changes nothing, which lets this count do without
        // the full state machine of nextRow().
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('\n')) {
            if (counts.size() == kSampleLines) break;
            counts.append(0);
        } else if (!quoted && c == separator) {
            ++counts.last();
        }
    }
    while (counts.size() > 1 && counts.last() == 0) counts.removeLast();  // blank ending
    return counts;
}

}  // namespace

CsvReader::CsvReader(const QString& path) : file_(path), displayName_(QFileInfo(path).fileName()) {
    const DetectedEncoding detected = detectEncoding(path, displayName_);
    encoding_ = detected.encoding;
    if (!file_.open(QIODevice::ReadOnly))
        throw ImportFileError(
            QStringLiteral("无法打开“%1”：%2").arg(displayName_, file_.errorString()));
    size_ = file_.size();
    file_.seek(detected.bomBytes);
    decoder_ = std::make_unique<TextDecoder>(encoding_, displayName_);
    // Nothing has been consumed yet, so fill() only appends here and the sample grows until it is
    // long enough or the file ends.
    while (buffer_.size() < kSampleChars && fill()) {
    }
    detectSeparator();
}

CsvReader::~CsvReader() = default;

bool CsvReader::fill() {
    if (fileDone_) return false;
    const QByteArray bytes = file_.read(kChunk);
    // Whether this is the last piece must be known before decoding, because the decoder is told so
    // in the same call.
    fileDone_ = bytes.isEmpty() || file_.atEnd();
    // Characters already consumed are dropped before new ones are added, which keeps the buffer
    // from growing with the file.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    decoder_->decode(bytes, fileDone_, buffer_);
    return true;
}

bool CsvReader::getChar(QChar& c) {
    // A loop, since fill() may succeed without adding a character, for instance when the last read
    // is empty.
    while (pos_ >= buffer_.size()) {
        if (!fill()) return false;
    }
    c = buffer_.at(pos_++);
    return true;
}

void CsvReader::detectSeparator() {
    const QStringView sample = QStringView(buffer_).left(kSampleChars);
    // Below every possible score, so a file with none of the separators settles on the comma, the
    // first candidate. For example, semicolons twice on every line score 1,000,002, while a comma
    // found once in the first line only scores 1.
    int bestScore = -1;
    for (QChar candidate : {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';')}) {
        const QList<int> counts = separatorCounts(sample, candidate);
        const bool even =
            std::all_of(counts.begin(), counts.end(), [&](int n) { return n == counts.first(); });
        // Lines split evenly win over lines split unevenly, then more fields win.
        const int score = counts.first() == 0 ? 0 : (even ? 1'000'000 : 0) + counts.first();
        if (score > bestScore) {
            bestScore = score;
            separator_ = candidate;
        }
    }
}

void CsvReader::appendField(QStringList& cells, QString& field) const {
    // Tested before appending, so a row may have exactly kMaxColumns cells and the next one fails.
    if (cells.size() >= sheetlimits::kMaxColumns)
        throw ImportFileError(QStringLiteral("“%1”第 %2 行的列数超过 %3 列，无法导入。")
                                  .arg(displayName_)
                                  .arg(line_)
                                  .arg(sheetlimits::kMaxColumns));
    cells.append(celltext::withoutNul(field));
    field.clear();
}

bool CsvReader::nextRow(QStringList& cells) {
    enum class State { FieldStart, Plain, Quoted, QuoteInQuoted };
    cells.clear();
    QString field;
    State state = State::FieldStart;
    // Kept for the messages, because a quoted field can run over many lines and line_ moves on
    // with them.
    const qint64 firstLine = line_;
    // Tells the end of the file from a last line without a line break: the former returns false,
    // the latter still yields its row.
    bool any = false;
    QChar c;
    while (getChar(c)) {
        any = true;
        // Also bounds the memory taken by a quote that is never closed, which would otherwise
        // gather the rest of the file into one field.
        if (field.size() > sheetlimits::kMaxCellChars)
            throw ImportFileError(
                QStringLiteral("“%1”第 %2 行有单元格的文字超过 %3 个字符，无法导入。")
                    .arg(displayName_)
                    .arg(firstLine)
                    .arg(sheetlimits::kMaxCellChars));
        const bool lineEnd = c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (c == QLatin1Char('\n')) ++line_;
        // Inside quotes a line break is text and falls through to the switch below. An empty line
        // outside quotes yields a row with one empty cell.
        if (lineEnd && state != State::Quoted) {
            // "\r\n" ends one line; a lone "\r" (old Mac files) ends one too.
            if (c == QLatin1Char('\r')) {
                QChar next;
                if (getChar(next)) {
                    if (next == QLatin1Char('\n'))
                        ++line_;
                    else
                        --pos_;
                }
            }
            appendField(cells, field);
            return true;
        }
        switch (state) {
            case State::FieldStart:
                if (c == QLatin1Char('"')) {
                    state = State::Quoted;
                } else if (c == separator_) {
                    appendField(cells, field);
                } else {
                    field += c;
                    state = State::Plain;
                }
                break;
            case State::Plain:
                if (c == separator_) {
                    appendField(cells, field);
                    state = State::FieldStart;
                } else {
                    field += c;  // a quote inside an unquoted field is kept as is
                }
                break;
            case State::Quoted:
                if (c == QLatin1Char('"'))
                    state = State::QuoteInQuoted;
                else
                    field += c;
                break;
            // The quote just seen either closed the field or begins a doubled one, and the next
            // character decides: "a""b" in the file becomes a"b in the cell.
            case State::QuoteInQuoted:
                if (c == QLatin1Char('"')) {
                    field += c;
                    state = State::Quoted;
                } else if (c == separator_) {
                    appendField(cells, field);
                    state = State::FieldStart;
                } else {
                    field += c;  // text after the closing quote is kept
                    state = State::Plain;
                }
                break;
        }
    }
    if (!any) return false;
    if (state == State::Quoted)
        throw ImportFileError(
            QStringLiteral("“%1”第 %2 行的引号没有结束：双引号必须成对出现，文件可能不完整。")
                .arg(displayName_)
                .arg(firstLine));
    // Adds the last field even when it is empty, so "a," at the end of the file gives two cells.
    appendField(cells, field);
    return true;
}

int CsvReader::percentRead() const {
    const qint64 size = size_;
    if (size <= 0 || (fileDone_ && pos_ >= buffer_.size())) return 100;
    // Text that is decoded but not yet handed out does not count as read. Its size in bytes is an
    // estimate, since a UTF-8 character may take more than one byte.
    const qint64 unread = (buffer_.size() - pos_) * (encoding_ == TextEncoding::Utf8 ? 1 : 2);
    // Held at 99 until the buffer is used up after the last read, so 100 is not shown early.
    return static_cast<int>(std::clamp<qint64>((file_.pos() - unread) * 100 / size, 0, 99));
}

}  // namespace corvane
