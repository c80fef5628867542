#pragma once

#include <QString>

namespace corvane::celltext {

// A number as a spreadsheet shows it in a general cell: integers without
// ".0" or exponent (13800001234 stays "13800001234"), other values with at
// most 15 significant digits and no exponent.
QString number(double value);

// A date and time cell, given as the spreadsheet's serial day number:
// "yyyy-MM-dd", with " HH:mm:ss" when it carries a time of day; a time alone
// (a serial below 1 shown with a time format) is "HH:mm:ss".
QString serialDate(double serial, bool date1904, bool timeOnlyFormat);

// Whether a number format code shows dates or times (and which).
struct DateFormat {
    bool isDate = false;
    bool timeOnly = false;
};
DateFormat classifyFormatCode(const QString& code);
DateFormat classifyBuiltinFormat(int id);

// Cell texts keep every character but NUL.
QString withoutNul(QString text);

}  // namespace corvane::celltext
