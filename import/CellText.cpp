/*
 * Turns spreadsheet values into plain text and tells from a number format whether a number is a
 * date or a time. Both classify functions answer with two flags, the second set for formats that
 * show a time without a date. serialDate() hands serials it cannot place to number().
 */
#include "CellText.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace corvane::celltext {

QString number(double value) {
    if (!std::isfinite(value)) return QString();
    // Whole values below 1e15 fit a qint64 exactly, and the cast also turns negative zero into 0.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Fifteen significant digits, as the spreadsheet shows them, then written
    // out without an exponent.
    const double shown = QString::number(value, 'g', 15).toDouble();
    // The sum of 0.1 and 0.2, held as 0.30000000000000004, has become 0.3 by now and prints that
    // way.
    return QString::number(shown, 'f', QLocale::FloatingPointShortest);
}

QString serialDate(double serial, bool date1904, bool timeOnlyFormat) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return number(serial);
    double days = std::floor(serial);
    qint64 seconds = std::llround((serial - days) * 86400.0);
    // Rounding can reach a full day: 1.999999 leaves 86399.9136 seconds, rounded to 86400, so it
    // becomes day 2 at midnight.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    // From day 1 on, the date is written even for a time format, so the whole days are not
    // dropped.
    if (timeOnlyFormat && days == 0) return time.toString(QStringLiteral("HH:mm:ss"));
    // The 1900 system counts a 29 February 1900 that never was: serials
    // before it are one day later than the usual epoch gives.
    QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, days < 60 ? 31 : 30);
    // In the 1900 system serial 59 gives 1900-02-28 and 61 gives 1900-03-01.
    const QDate date = epoch.addDays(static_cast<qint64>(days));
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (seconds != 0) text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// Collects the letters that act as format codes, leaving out literals, and then looks for date and
// time letters among them.
DateFormat classifyFormatCode(const QString& code) {
    QString bare;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;  // the next character is shown as is
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            // An unclosed bracket ends the scan; the letters found so far still decide.
            if (close < 0) break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // Elapsed hours, minutes or seconds count as a time; colours,
            // conditions and locales do not.
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside.at(0)))
                bare += inside.at(0);
            i = close;
        } else {
            bare += c.toLower();
        }
    }
    if (bare.contains(QLatin1String("general"))) return {};
    const bool hasDate = bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d'));
    const bool hasTime = bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s'));
    const bool hasMonth = bare.contains(QLatin1Char('m'));
    // The letter m means month or minute, so alone it counts as a date, while mm:ss is a time
    // because of its s.
    if (hasDate || (hasMonth && !hasTime)) return {true, false};
    if (hasTime) return {true, true};
    return {};
}

DateFormat classifyBuiltinFormat(int id) {
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return {true, true};
    // Format 22 shows a date with a time, so it belongs with the dates.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return {true, false};
    return {};
}

QString withoutNul(QString text) {
    if (text.contains(QChar(0))) text.remove(QChar(0));
    return text;
}

}  // namespace corvane::celltext
