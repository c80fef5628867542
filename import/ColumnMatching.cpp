/*
 * Matches the headings of an imported table to customer fields through a table of synonyms.
 * Headings and table entries pass through the same normalized() form, so a match is an exact hash
 * lookup, not a fuzzy comparison. headingRow() counts such matches to find the heading row, and
 * mappingForHeader() turns a heading row into one target per column; mappingByPosition() serves
 * tables without headings. Status words found in the cells are matched to the program's items by a
 * second table of the same kind.
 */
#include "ColumnMatching.h"

#include <QHash>

#include "CustomerImport.h"
#include "CustomerRecords.h"

namespace corvane::columns {

namespace {

// Headings compared without blanks, colons, asterisks (marks of required
// columns), slashes, brackets and enumeration commas, and case: "手机/电话"
// and "手机（电话）" are one name.
QString normalized(const QString& header) {
    static const QString dropped = QStringLiteral(":：*/、（）()");
    QString out;
    // The order of the remaining characters is kept: " 手机 / 电话：" becomes "手机电话", while "电话/手机"
    // becomes "电话手机" and needs its own entry in the table.
    for (QChar c : header) {
        if (c.isSpace() || dropped.contains(c)) continue;
        out += c.toLower();
    }
    return out;
}

// Differs from kNotImported so that the table can hold a column that is recognized yet skipped;
// fieldForHeader() turns it into kNotImported for its callers.
constexpr int kKeyColumn = -2;  // 序号: known, never imported

const QHash<QString, int>& namesAndSynonyms() {
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        // The position of a list is its field number, from 0 for 客户名称 to 10 for 备注, so the lists
        // must stay in the order of fieldNames(). Moving one would send its columns to another
        // field.
        const QList<QStringList> synonyms = {
            {QStringLiteral("客户名称"), QStringLiteral("公司"), QStringLiteral("公司名称"),
             QStringLiteral("客户"), QStringLiteral("单位"), QStringLiteral("单位名称"),
             QStringLiteral("客户名"), QStringLiteral("企业名称")},
            {QStringLiteral("联系人"), QStringLiteral("联系人姓名"), QStringLiteral("姓名")},
            {QStringLiteral("联系方式"), QStringLiteral("电话"), QStringLiteral("手机"),
             QStringLiteral("手机号"), QStringLiteral("联系电话"), QStringLiteral("电话号码"),
             QStringLiteral("手机号码"), QStringLiteral("手机/电话"), QStringLiteral("电话/手机"),
             QStringLiteral("座机")},
            {QStringLiteral("职位"), QStringLiteral("职务"), QStringLiteral("岗位")},
            {QStringLiteral("客户渠道"), QStringLiteral("渠道"), QStringLiteral("来源"),
             QStringLiteral("客户来源")},
            {QStringLiteral("类型"), QStringLiteral("状态"), QStringLiteral("跟进状态"),
             QStringLiteral("客户状态"), QStringLiteral("跟进情况")},
            {QStringLiteral("企业类别"), QStringLiteral("企业类型"), QStringLiteral("公司类型"),
             QStringLiteral("企业性质"), QStringLiteral("公司性质")},
            {QStringLiteral("行业类别"), QStringLiteral("行业"), QStringLiteral("所属行业")},
            {QStringLiteral("编辑时间"), QStringLiteral("修改时间"), QStringLiteral("更新时间"),
             QStringLiteral("录入时间"), QStringLiteral("创建时间"), QStringLiteral("登记日期")},
            {QStringLiteral("级别"), QStringLiteral("等级"), QStringLiteral("客户级别"),
             QStringLiteral("客户等级"), QStringLiteral("重要程度")},
            {QStringLiteral("备注"), QStringLiteral("说明"), QStringLiteral("描述"),
             QStringLiteral("附注")},
        };
        // A name entered twice keeps its last target, because insert() replaces the earlier value.
        for (int field = 0; field < synonyms.size(); ++field)
            for (const QString& name : synonyms[field]) t.insert(normalized(name), field);
        for (const char* name : {"地址", "联系地址", "微信", "邮箱", "QQ", "负责人", "业务员"})
            t.insert(normalized(QString::fromUtf8(name)), kIntoRemark);
        t.insert(QStringLiteral("序号"), kKeyColumn);
        return t;
    }();
    return table;
}

// Words owners use for the follow-up status, and the item each stands for.
const QHash<QString, QString>& statusWords() {
    // Keys must be written in normalized() form, since proposedItem() normalizes the cell's text
    // before it looks here.
    static const QHash<QString, QString> words = [] {
        QHash<QString, QString> w;
        for (const char* word : {"意向客户", "洽谈中", "跟进"})
            w.insert(QString::fromUtf8(word), QStringLiteral("跟进中"));
        for (const char* word : {"已签约", "已成交客户", "成交"})
            w.insert(QString::fromUtf8(word), QStringLiteral("已成交"));
        for (const char* word : {"未成交", "流失", "无意向"})
            w.insert(QString::fromUtf8(word), QStringLiteral("未成交"));
        return w;
    }();
    return words;
}

}  // namespace

const QStringList& fieldNames() {
    static const QStringList names = customerRecordColumns();
    return names;
}

int fieldForHeader(const QString& header, bool* known) {
    const auto it = namesAndSynonyms().constFind(normalized(header));
    // Set before the key column is folded into kNotImported: 序号 gives known = true and still
    // returns kNotImported, so it counts towards a heading row.
    if (known) *known = it != namesAndSynonyms().constEnd();
    if (it == namesAndSynonyms().constEnd() || *it == kKeyColumn) return kNotImported;
    return *it;
}

int knownColumnCount(const QStringList& row) {
    int count = 0;
    for (const QString& cell : row) {
        bool known = false;
        fieldForHeader(cell, &known);
        if (known) ++count;
    }
    return count;
}

int headingRow(const QList<QStringList>& firstRows) {
    int best = 0;
    int bestCount = 0;
    for (int r = 0; r < firstRows.size() && r < kHeadingSearchRows; ++r) {
        const int count = knownColumnCount(firstRows[r]);
        // Strictly greater, so the first of equal rows wins and a row without matches is never
        // chosen: counts of 0, 3, 3 return 2.
        if (count > bestCount) {
            best = r + 1;
            bestCount = count;
        }
    }
    return best;
}

QList<int> mappingForHeader(const QStringList& header) {
    QList<int> mapping;
    for (const QString& cell : header) mapping.append(fieldForHeader(cell));
    return mapping;
}

QList<int> mappingByPosition(int columns) {
    QList<int> mapping;
    // Columns beyond the last field are dropped: with eleven fields, a twelfth column (c = 11)
    // gets kNotImported.
    for (int c = 0; c < columns; ++c) mapping.append(c < fieldNames().size() ? c : kNotImported);
    return mapping;
}

QString proposedItem(int field, const QString& value, const QStringList& items) {
    if (field != importfield::kStatus) return {};
    const QString item = statusWords().value(normalized(value));
    return items.contains(item) ? item : QString();
}

}  // namespace corvane::columns
