#pragma once

#include "SheetReader.h"

namespace corvane {

// The first worksheet of an Excel 97-2003 workbook (.xls, BIFF8, and BIFF5
// where the library reads it), through libfreexl. The library holds the
// sheet's cells (at most 65,536 rows of 256 columns) while it is open.
class XlsReader final : public SheetReader {
public:
    explicit XlsReader(const QString& path);
    ~XlsReader() override;

    bool nextRow(QStringList& cells) override;
    int percentRead() const override;

private:
    const void* handle_ = nullptr;
    QString displayName_;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
    unsigned int row_ = 0;
};

}  // namespace corvane
