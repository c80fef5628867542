/*
 * Finds out how a text file is encoded and converts its bytes to UTF-16 piece by piece.
 * detectEncoding() goes by a byte order mark if there is one, and otherwise reads the file through
 * Utf8Check and chooses between UTF-8 and GB18030. TextDecoder then takes the bytes in order,
 * through Qt for the Unicode encodings and iconv for GB18030, and keeps a character split between
 * two calls until its rest arrives. Both report bad bytes by line number, in the same words.
 */
#include "TextEncoding.h"

#include <errno.h>
#include <iconv.h>

#include <QFile>

#include "SheetReader.h"

namespace corvane {

namespace {

constexpr qint64 kChunk = 1 << 20;

// Checks UTF-8 across chunks: counts well-formed multi-byte characters and
// invalid bytes, and remembers the line of the first invalid one.
class Utf8Check {
public:
    void feed(const char* data, qint64 size) {
        for (qint64 i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (need_ > 0) {
                // E4 B8 AD sets need_ to 2, and the two bytes after the first bring it to 0: one
                // character. In D6 D0 the second byte is out of range, so one invalid byte is
                // counted and D0 is tried as the start of a new character.
                if (b >= low_ && b <= high_) {
                    low_ = 0x80;
                    high_ = 0xBF;
                    if (--need_ == 0) ++multiByte_;
                    continue;
                }
                invalid();
                need_ = 0;  // and look at this byte afresh
            }
            // Reached also by a line feed that breaks off a character; that error was noted above,
            // still under the line it began in.
            if (b == '\n') ++line_;
            if (b < 0x80) continue;
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                // The second byte has a narrower range after four of the lead bytes: E0 and F0
                // would otherwise allow overlong forms, ED surrogates, and F4 values above
                // U+10FFFF. The range goes back to 80..BF once that byte is accepted.
                if (b == 0xE0) low_ = 0xA0;
                if (b == 0xED) high_ = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0) low_ = 0x90;
                if (b == 0xF4) high_ = 0x8F;
            } else {
                // A continuation byte with no lead before it, C0, C1, or F5 and above: none can
                // start a character.
                invalid();
            }
        }
    }
    void finish() {
        // A character cut off by the end of the file counts as one invalid byte.
        if (need_ > 0) invalid();
    }
    qint64 invalidBytes() const { return invalid_; }
    qint64 multiByte() const { return multiByte_; }
    qint64 firstInvalidLine() const { return firstInvalidLine_; }

private:
    void invalid() {
        if (invalid_++ == 0) firstInvalidLine_ = line_;
    }
    int need_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
    qint64 invalid_ = 0, multiByte_ = 0, line_ = 1, firstInvalidLine_ = 0;
};

QString invalidBytesMessage(const QString& name, qint64 line) {
    return QStringLiteral(
               "“%1”第 %2 行含有无效的字节序列，无法识别文字的编码。"
               "请将文件另存为 UTF-8 编码的 CSV 后再导入。")
        .arg(name)
        .arg(line);
}

}  // namespace

DetectedEncoding detectEncoding(const QString& path, const QString& displayName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportFileError(
            QStringLiteral("无法打开“%1”：%2").arg(displayName, file.errorString()));
    // Peeking leaves the position at the start, so the check below sees the first bytes too.
    const QByteArray head = file.peek(3);
    if (head.startsWith("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE")) return {TextEncoding::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF")) return {TextEncoding::Utf16BE, 2};
    Utf8Check check;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) break;
        check.feed(chunk.constData(), chunk.size());
    }
    check.finish();
    // Plain ASCII ends here as well, as it has no invalid bytes.
    if (check.invalidBytes() == 0) return {TextEncoding::Utf8, 0};
    // Mostly well-formed UTF-8: a damaged UTF-8 file, not GB18030 (whose
    // double bytes rarely form UTF-8 by chance).
    if (check.multiByte() > 4 * check.invalidBytes())
        throw ImportFileError(invalidBytesMessage(displayName, check.firstInvalidLine()));
    return {TextEncoding::Gb18030, 0};
}

TextDecoder::TextDecoder(TextEncoding encoding, QString displayName)
    : encoding_(encoding), displayName_(std::move(displayName)) {
    switch (encoding) {
        case TextEncoding::Utf8:
            qtDecoder_ = QStringDecoder(QStringConverter::Utf8);
            break;
        case TextEncoding::Utf16LE:
            qtDecoder_ = QStringDecoder(QStringConverter::Utf16LE);
            break;
        case TextEncoding::Utf16BE:
            qtDecoder_ = QStringDecoder(QStringConverter::Utf16BE);
            break;
        case TextEncoding::Gb18030: {
            // The output goes straight into a QString's storage, so the byte order is named; plain
            // "UTF-16" could put a byte order mark in front.
            iconv_t cd = iconv_open("UTF-16LE", "GB18030");
            if (cd == reinterpret_cast<iconv_t>(-1))
                throw ImportFileError(
                    QStringLiteral("本机缺少 GB18030 编码转换，无法读取“%1”。").arg(displayName_));
            iconv_ = cd;
            break;
        }
    }
}

TextDecoder::~TextDecoder() {
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

void TextDecoder::failInvalid() const {
    throw ImportFileError(invalidBytesMessage(displayName_, lines_));
}

void TextDecoder::decode(const QByteArray& bytes, bool last, QString& out) {
    const qsizetype start = out.size();
    if (!iconv_) {
        out += qtDecoder_(bytes);
        QStringView added = QStringView(out).mid(start);
        if (qtDecoder_.hasError()) {
            // The decoder put U+FFFD where the first invalid bytes were.
            const qsizetype bad = added.indexOf(QChar::ReplacementCharacter);
            // Counts only the lines before the bad bytes, so the message names the line they are
            // in.
            lines_ += added.left(bad < 0 ? added.size() : bad).count(QLatin1Char('\n'));
            failInvalid();
        }
        lines_ += added.count(QLatin1Char('\n'));
        return;
    }
    // The bytes left over from the last call come first, to complete their character.
    QByteArray input = pending_ + bytes;
    pending_.clear();
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    // GB18030 needs at most 4 bytes for a character, which UTF-16 keeps in
    // at most 2 units: as many units as bytes always suffice.
    QString converted(static_cast<qsizetype>(inLeft) + 2, Qt::Uninitialized);
    char* outPtr = reinterpret_cast<char*>(converted.data());
    size_t outLeft = static_cast<size_t>(converted.size()) * 2;
    const size_t rc = iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &outPtr, &outLeft);
    // What iconv wrote is the room less what is left. Four bytes of input get 6 units or 12 bytes
    // of room; two characters of one unit each leave 8, and (12 - 8) / 2 = 2.
    const qsizetype units = (converted.size() * 2 - static_cast<qsizetype>(outLeft)) / 2;
    converted.truncate(units);
    // Must come before any failure below, which reports lines_; iconv stops at the bad bytes, so
    // just the text before them is counted.
    lines_ += converted.count(QLatin1Char('\n'));
    out += converted;
    if (rc == static_cast<size_t>(-1)) {
        // EINVAL means that the input ends inside a character. More bytes can mend that, except in
        // the last piece, where it is an error like any other.
        if (errno == EINVAL && !last) {
            pending_ = QByteArray(in, static_cast<qsizetype>(inLeft));  // completed next time
            return;
        }
        failInvalid();
    }
}

}  // namespace corvane
