#pragma once

#include <QString>

namespace corvane {

// Texts lose their trailing characters below U+0021 (blanks, tabs, line breaks
// and other control characters) on the way into the file and again on the way
// out. Leading ones stay; a text of nothing but such characters becomes "".
QString trimTrailingControl(const QString& text);

}  // namespace corvane
