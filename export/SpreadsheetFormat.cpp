/*
 * Picks the file format from a path's suffix and fits text into a cell.
 */
#include "SpreadsheetFormat.h"

#include <QFileInfo>

namespace corvane {

bool isXlsxPath(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

QString limitCellText(const QString& text) {
    if (text.size() <= kMaxCellTextLength) return text;
    qsizetype length = kMaxCellTextLength;
    // A high surrogate kept last would lose its low half.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

}  // namespace corvane
