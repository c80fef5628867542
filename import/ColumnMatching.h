#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::columns {

// Where a column of the file goes: one of the eleven imported fields (their
// order in the insert statement, see CustomerImport.h), nowhere, or into 备注
// as a line "heading：text".
inline constexpr int kNotImported = -1;
inline constexpr int kIntoRemark = -3;

// The eleven field names, in insert order.
const QStringList& fieldNames();

// The field a heading names: a column name or a common synonym ("电话",
// "手机/电话" -> 联系方式, "公司名称" -> 客户名称 ...), or kIntoRemark for
// columns kept as lines of 备注 (地址, 微信, 邮箱 ...). `known` is set when the
// text names any column we know, 序号 included (which is never imported).
int fieldForHeader(const QString& header, bool* known = nullptr);

// How many cells of a row name a column we know.
int knownColumnCount(const QStringList& row);

// Rows in which the heading row is looked for.
inline constexpr int kHeadingSearchRows = 10;

// The heading row among the first rows: the one naming the most known
// columns (the first of equals), 1-based; 0 when none names any.
int headingRow(const QList<QStringList>& firstRows);

// A target for each column of a heading row; several columns may share one.
QList<int> mappingForHeader(const QStringList& header);

// Without a heading: the columns in the order of the fields.
QList<int> mappingByPosition(int columns);

// The program's item a word of the file's own is taken for by default, when
// that item is among `items` (意向客户 -> 跟进中 for 类型 ...); else empty.
QString proposedItem(int field, const QString& value, const QStringList& items);

}  // namespace corvane::columns
