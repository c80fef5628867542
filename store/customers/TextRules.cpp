/*
 * Scans backwards for the last character to keep, then cuts once after it.
 */
#include "TextRules.h"

namespace corvane {

QString trimTrailingControl(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() < 0x21) --end;
    return end == text.size() ? text : text.left(end);
}

}  // namespace corvane
