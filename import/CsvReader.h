#pragma once

#include <QFile>
#include <memory>

#include "SheetReader.h"
#include "TextEncoding.h"

namespace corvane {

// A CSV file (RFC 4180: fields in double quotes may hold separators, line
// breaks and doubled quotes). The separator is the one of comma, tab and
// semicolon that splits the first lines most evenly; the encoding is found
// by detectEncoding(). Read a megabyte at a time.
class CsvReader final : public SheetReader {
public:
    explicit CsvReader(const QString& path);
    ~CsvReader() override;

    bool nextRow(QStringList& cells) override;
    int percentRead() const override;

    QChar separator() const { return separator_; }
    TextEncoding encoding() const { return encoding_; }

private:
    bool fill();  // more text into the buffer; false at the end of the file
    bool getChar(QChar& c);
    void detectSeparator();
    void appendField(QStringList& cells, QString& field) const;

    QFile file_;
    qint64 size_ = 0;  // read once: asking the file costs a system call a row
    QString displayName_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::unique_ptr<TextDecoder> decoder_;
    QString buffer_;
    qsizetype pos_ = 0;
    bool fileDone_ = false;
    QChar separator_ = QLatin1Char(',');
    qint64 line_ = 1;
};

}  // namespace corvane
