#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

#include "CellText.h"
#include "SheetReader.h"
#include "ZipPackage.h"

namespace corvane {

// The first worksheet of an .xlsx workbook. The sheet is parsed as a stream
// with QXmlStreamReader while it inflates; the shared strings are kept in one
// block of characters with an offset per string, and the styles only as the
// date kind of each cell format.
class XlsxReader final : public SheetReader {
public:
    explicit XlsxReader(const QString& path);
    ~XlsxReader() override;

    bool nextRow(QStringList& cells) override;
    int percentRead() const override;

private:
    struct Relationship {
        QString id, type, target;
    };
    QString findWorkbookPart();
    QList<Relationship> readRelationships(const QString& relsPart);
    void readWorkbook(const QString& part, QString* firstSheetId);
    void readStyles(const QString& part);
    void readSharedStrings(const QString& part);
    QString readRichText(QXmlStreamReader& xml);  // inside <si> or <is>, up to its end
    QString cellValue(QXmlStreamReader& xml);     // inside <c>, up to its end
    bool readRow(QStringList& cells);             // the next <row> as written
    [[noreturn]] void failXml(const QXmlStreamReader& xml, const QIODevice& part) const;

    ZipPackage zip_;
    bool date1904_ = false;
    std::vector<celltext::DateFormat> cellFormats_;
    QString sharedText_;
    std::vector<quint32> sharedOffsets_;  // string i is [offsets[i], offsets[i + 1])
    std::unique_ptr<QIODevice> sheet_;
    std::unique_ptr<QXmlStreamReader> xml_;
    qint64 sheetSize_ = 0;
    qint64 inflatedBeforeSheet_ = 0;
    qint64 rows_ = 0;
    qint64 cells_ = 0;
    bool done_ = false;
    qint64 rowNumber_ = 0;  // the number the last <row> gave itself, 0 if none
    qint64 blanksBeforeHeld_ = 0;
    QStringList heldRow_;
    bool held_ = false;
};

}  // namespace corvane
