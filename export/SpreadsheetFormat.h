#pragma once

#include <QString>

namespace corvane {

// Sheet limits of the two file formats the export writes.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;

// The most UTF-16 units one cell holds in either format.
constexpr int kMaxCellTextLength = 32767;

// True when the path names an Office Open XML workbook (suffix .xlsx in any
// case). Every other name is written as a BIFF8 .xls workbook.
bool isXlsxPath(const QString& path);

// The text cut to kMaxCellTextLength UTF-16 units; a cut never separates the
// two halves of a surrogate pair, so the result may be one unit shorter.
QString limitCellText(const QString& text);

}  // namespace corvane
