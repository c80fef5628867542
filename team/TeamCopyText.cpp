/*
 * Converts between plain values and the text form of COPY. Writing escapes one value at a time and
 * leaves tabs and newlines between values to the caller. Reading splits a row at its raw tabs
 * first and undoes escapes afterwards, which works because a tab inside a value arrives escaped.
 */
#include "TeamCopyText.h"

namespace corvane::team {

void appendCopyValue(QByteArray& out, const char* text, qsizetype bytes) {
    for (qsizetype i = 0; i < bytes; ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Must not go through appendCopyValue(), which would double the backslash and turn NULL into the
// text \N.
void appendCopyNull(QByteArray& out) { out += "\\N"; }

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// One field, from `begin` up to `end` (a tab, the newline or the row's end).
void decodeField(const char* begin, const char* end, CopyField& field) {
    field.text.clear();
    // NULL is recognised on the raw bytes, before unescaping: \N is NULL, while \\N is a value of
    // two characters.
    field.isNull = end - begin == 2 && begin[0] == '\\' && begin[1] == 'N';
    if (field.isNull) return;
    for (const char* p = begin; p < end; ++p) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (*p != '\\' || p + 1 == end) {
            field.text += *p;
            continue;
        }
        const char c = *++p;
        switch (c) {
            case 'b':
                field.text += '\b';
                break;
            case 'f':
                field.text += '\f';
                break;
            case 'n':
                field.text += '\n';
                break;
            case 'r':
                field.text += '\r';
                break;
            case 't':
                field.text += '\t';
                break;
            case 'v':
                field.text += '\v';
                break;
            case 'x':
                // Takes one or two hex digits: \x41 gives 4 * 16 + 1 = 65, "A". Without a digit
                // the x stands for itself.
                if (p + 1 < end && hexDigit(p[1]) >= 0) {
                    int value = hexDigit(*++p);
                    if (p + 1 < end && hexDigit(p[1]) >= 0) value = value * 16 + hexDigit(*++p);
                    field.text += char(value);
                } else {
                    field.text += c;
                }
                break;
            default:
                if (isOctal(c)) {
                    int value = c - '0';
                    // Takes up to three octal digits: \101 gives (1 * 8 + 0) * 8 + 1 = 65.
                    for (int digits = 1; digits < 3 && p + 1 < end && isOctal(p[1]); ++digits)
                        value = value * 8 + (*++p - '0');
                    field.text += char(value);
                } else {
                    field.text += c;
                }
        }
    }
}

}  // namespace

void parseCopyRow(const QByteArray& row, std::vector<CopyField>& fields) {
    const char* p = row.constData();
    const char* end = p + row.size();
    if (end > p && end[-1] == '\n') --end;
    size_t count = 0;
    // A row with n tabs gives n + 1 fields, so an empty row gives one empty field.
    while (true) {
        const char* tab = p;
        while (tab < end && *tab != '\t') ++tab;
        if (fields.size() <= count) fields.emplace_back();
        decodeField(p, tab, fields[count++]);
        if (tab == end) break;
        p = tab + 1;
    }
    // Drops fields left over from a longer row parsed before.
    fields.resize(count);
}

}  // namespace corvane::team
