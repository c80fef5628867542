#pragma once

#include <QDate>
#include <QString>

namespace corvane {

// Dates as owners type them, in a follow-up's 下次跟进 or an imported 登记日期
// column: 2026-12-10, 2026/12/10, 2026.12.10, 20261210, 2026年12月10日, and
// with `today` also a month and day of its year (12-10, 12/10, 12.10,
// 12月10日); full-width digits and separators too. Invalid when the text is
// no such date (an empty text included).
QDate typedDate(const QString& text, const QDate& today = QDate());

}  // namespace corvane
