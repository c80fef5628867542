/*
 * Reads numbers and dates out of cell texts and measures how wide a text shows. Both parsers
 * return nullopt as soon as something does not fit, so a caller can keep the text as it is.
 * dateTime() moves one index, `at`, through the text with digitsAt() and takes(), and checks the
 * ranges only after the whole shape has matched. serialDay() checks nothing itself and relies on
 * fields that dateTime() has accepted.
 */
#include "CellValues.h"

#include <QDate>

namespace corvane::cellvalues {

namespace {

constexpr int kMaxExactDigits = 15;

// Reads one to `most` digits at `at`; the number or -1.
int digitsAt(const QString& text, qsizetype& at, int most) {
    int value = 0;
    int count = 0;
    while (at < text.size() && count < most) {
        const char16_t unit = text.at(at).unicode();
        if (unit < u'0' || unit > u'9') break;
        value = value * 10 + (unit - u'0');
        ++at;
        ++count;
    }
    return count > 0 ? value : -1;
}

// Moves `at` only on a match, so dateTime() can try for the optional seconds and still see where
// the text stopped.
bool takes(const QString& text, qsizetype& at, QChar expected) {
    if (at >= text.size() || text.at(at) != expected) return false;
    ++at;
    return true;
}

bool isWide(char16_t unit) {
    return (unit >= 0x1100 && unit <= 0x115F) || (unit >= 0x2E80 && unit <= 0xA4CF) ||
           (unit >= 0xAC00 && unit <= 0xD7A3) || (unit >= 0xF900 && unit <= 0xFAFF) ||
           (unit >= 0xFE30 && unit <= 0xFE4F) || (unit >= 0xFF00 && unit <= 0xFF60) ||
           (unit >= 0xFFE0 && unit <= 0xFFE6);
}

}  // namespace

std::optional<double> wholeNumber(const QString& text) {
    const qsizetype length = text.size();
    if (length == 0 || length > kMaxExactDigits) return std::nullopt;
    // A lone "0" passes; "007" does not.
    if (length > 1 && text.at(0) == QLatin1Char('0')) return std::nullopt;
    qint64 value = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < u'0' || unit > u'9') return std::nullopt;
        // With at most 15 digits the value stays below 10^15, so neither qint64 nor the exact
        // integers of a double (up to 2^53) run out.
        value = value * 10 + (unit - u'0');
    }
    return double(value);
}

std::optional<DateTime> dateTime(const QString& text) {
    if (text.size() > kDateTimeWidth) return std::nullopt;
    DateTime value;
    qsizetype at = 0;
    value.year = digitsAt(text, at, 4);
    if (at != 4) return std::nullopt;
    const QChar separator = text.at(at);
    if (separator != QLatin1Char('-') && separator != QLatin1Char('/')) return std::nullopt;
    ++at;
    value.month = digitsAt(text, at, 2);
    // The first separator must come again: "2026-1/5 8:00" is refused. A missing month is still -1
    // here and fails in QDate::isValid().
    if (!takes(text, at, separator)) return std::nullopt;
    value.day = digitsAt(text, at, 2);
    if (!takes(text, at, QLatin1Char(' '))) return std::nullopt;
    value.hour = digitsAt(text, at, 2);
    if (!takes(text, at, QLatin1Char(':'))) return std::nullopt;
    const qsizetype minuteStart = at;
    value.minute = digitsAt(text, at, 2);
    if (at - minuteStart != 2) return std::nullopt;
    if (takes(text, at, QLatin1Char(':'))) {
        const qsizetype secondStart = at;
        value.second = digitsAt(text, at, 2);
        if (at - secondStart != 2) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // Only the hour can be -1 at this point, as in "2026-1-5 :30"; minutes and seconds had to have
    // two digits.
    if (value.hour < 0 || value.hour > 23 || value.minute > 59 || value.second > 59)
        return std::nullopt;
    if (!QDate::isValid(value.year, value.month, value.day)) return std::nullopt;
    if (QDate(value.year, value.month, value.day) < QDate(1900, 3, 1)) return std::nullopt;
    return value;
}

double serialDay(const DateTime& value) {
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    // 1900-03-01 18:00 gives 61 days and 64800 / 86400, so 61.75.
    const qint64 days = QDate(value.year, value.month, value.day).toJulianDay() - epoch;
    const int seconds = value.hour * 3600 + value.minute * 60 + value.second;
    return double(days) + seconds / 86400.0;
}

int displayWidth(const QString& text, int limit) {
    int widest = 0;
    int line = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit == u'\n') {
            line = 0;
            continue;
        }
        // A character beyond the basic plane (most are wide: rare Chinese
        // characters, emoji) counts at its first half.
        if (QChar::isLowSurrogate(unit)) continue;
        line += (QChar::isHighSurrogate(unit) || isWide(unit)) ? 2 : 1;
        if (line > widest) {
            widest = line;
            // The result may pass `limit` by one or two; SheetLayout::noteCell() caps it again.
            if (widest > limit) break;
        }
    }
    return widest;
}

}  // namespace corvane::cellvalues
