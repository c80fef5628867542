#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::columns {

// Where a column of the file goes: one of the eleven imported fields (their
// order in the insert statement, see CustomerImport.h), or nowhere.
inline constexpr int kNotImported = -1;

// The eleven field names, in insert order.
const QStringList& fieldNames();

// The field a header text names: a column name or a common synonym
// ("电话" -> 联系方式, "公司名称" -> 客户名称 ...). `known` is set when the text
// names any column of the table, 序号 included (which is never imported).
int fieldForHeader(const QString& header, bool* known = nullptr);

// A row is a header when it names at least one known column.
bool looksLikeHeader(const QStringList& row);

// A field for each column of a header; a field named twice goes to the first
// column that names it.
QList<int> mappingForHeader(const QStringList& header);

// Without a header: the columns in the order of the fields.
QList<int> mappingByPosition(int columns);

}  // namespace corvane::columns
