#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace corvane::team {

// What a record's search and sort columns hold on the server, computed here
// by the file's own rules (search terms, ICU sort keys), so the filter box
// and the column sort find and order exactly what they do in a file.
struct TeamSearchValues {
    // 检索词 as a tsvector literal: the character pairs and last characters
    // at their positions, the pinyin words without; NULL when the record's
    // texts are too long for the server's positions (such records are read
    // and checked instead).
    QVariant terms;
    // 客户名称排序 and 联系人排序 as bytea literals (hex).
    QByteArray nameSortKey;
    QByteArray contactSortKey;
};

// `fields` in customerFieldNames() order; missing ones count as empty.
TeamSearchValues searchValuesOf(const QStringList& fields);

// The columns, in the order of TeamSearchValues.
const QStringList& searchColumnNames();

// A text as the file keeps it: trailing blanks and control characters gone.
QString keptText(const QString& text);

// The ICU sort key of a text, as the file's sort ranks it.
QByteArray sortKeyOf(const QString& text);

}  // namespace corvane::team
