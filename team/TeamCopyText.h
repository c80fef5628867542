#pragma once

#include <QByteArray>
#include <vector>

namespace corvane::team {

// COPY's text form, both ways: a tab between the fields of a row, a newline
// after it, "\N" for NULL, and a backslash before a backslash, tab, newline
// or carriage return inside a value.

// Appends one value (UTF-8), escaped.
void appendCopyValue(QByteArray& out, const char* text, qsizetype bytes);
void appendCopyNull(QByteArray& out);

struct CopyField {
    bool isNull = false;
    QByteArray text;
};
// Splits one row the server sent (its newline optional) into its fields,
// undoing every escape the server writes (\b \f \n \r \t \v, octal and hex
// bytes, and a backslash before any other character). Reuses `fields`.
void parseCopyRow(const QByteArray& row, std::vector<CopyField>& fields);

}  // namespace corvane::team
