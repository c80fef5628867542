#pragma once

#include <QString>
#include <optional>

// The few values the export writes as something other than text, read from
// the texts the list holds. Anything these do not accept stays a text cell, so
// no text is ever changed on its way into the sheet.
namespace corvane::cellvalues {

// A whole number written without sign, leading zeros or separators, of at most
// 15 digits (the digits a spreadsheet's number keeps exactly): "7", "120345".
// "007" or "1.0" stay texts: as numbers they would show differently.
std::optional<double> wholeNumber(const QString& text);

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A date and time as the program stores them ("2026-12-14 18:01:06"), or with
// "/" between the date's parts, one-digit months, days and hours, or without
// seconds. Dates before 1900-03-01 are refused: the 1900 date system of both
// formats counts a day that never was (1900-02-29) before then.
std::optional<DateTime> dateTime(const QString& text);

// Days since 1899-12-30 with the time as a fraction: the value of a date cell.
double serialDay(const DateTime& value);

// How date-time cells are shown.
inline constexpr char kDateTimeFormat[] = "yyyy-mm-dd hh:mm:ss";
inline constexpr int kDateTimeWidth = 19;  // characters of that format

// The width of the text's longest line in characters of a digit's width:
// Chinese, Japanese, Korean and full-width characters count as two. Counting
// stops past `limit`, so a long text costs no more than a short one.
int displayWidth(const QString& text, int limit);

}  // namespace corvane::cellvalues
