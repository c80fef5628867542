#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace corvane {

// The encodings a text file to import may have: UTF-8 with or without a byte
// order mark, UTF-16 with one, otherwise GB18030 (what Chinese spreadsheet
// programs write), converted with the C library's iconv.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    int bomBytes = 0;
};

// Looks at the byte order mark, else checks the whole file for UTF-8. Throws
// ImportFileError when the file is UTF-8 with invalid bytes in it.
DetectedEncoding detectEncoding(const QString& path, const QString& displayName);

// Turns chunks of bytes into text; a character split between chunks is
// completed by the next one. Throws ImportFileError on an invalid sequence.
class TextDecoder {
public:
    TextDecoder(TextEncoding encoding, QString displayName);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the text of `bytes` to `out`. `last`: no more bytes follow.
    void decode(const QByteArray& bytes, bool last, QString& out);

private:
    [[noreturn]] void failInvalid() const;

    TextEncoding encoding_;
    QString displayName_;
    QStringDecoder qtDecoder_;
    void* iconv_ = nullptr;  // iconv_t for GB18030
    QByteArray pending_;     // an incomplete character at the end of a chunk
    qint64 lines_ = 1;       // the line being decoded, for messages
};

}  // namespace corvane
