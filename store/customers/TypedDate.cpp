/*
 * Rewrites the typed text to plain digits and separators, then tries up to three anchored
 * patterns; the first that matches decides, even when its numbers make an invalid QDate.
 */
#include "TypedDate.h"

#include <QRegularExpression>

namespace corvane {

QDate typedDate(const QString& text, const QDate& today) {
    // Full-width digits and separators, as a Chinese input method gives them,
    // become their ASCII forms.
    QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    // 2026年12月10日 becomes 2026-12-10日 here; the next line drops the 日.
    t.replace(u'年', u'-').replace(u'月', u'-');
    if (t.endsWith(u'日') || t.endsWith(u'号')) t.chop(1);
    // The \2 demands the same separator twice: 2026-12/10 matches nothing.
    static const QRegularExpression full(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})$"));
    if (const auto m = full.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (const auto m = compact.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Without a valid `today`, 12-10 has no year and stays invalid.
    if (today.isValid())
        if (const auto m = monthDay.match(t); m.hasMatch())
            return QDate(today.year(), m.captured(1).toInt(), m.captured(2).toInt());
    return QDate();
}

}  // namespace corvane
