#include "ColumnMatching.h"

#include <QHash>

namespace corvane::columns {

namespace {

// Header texts compared without blanks, colons, asterisks (marks of required
// columns) and case.
QString normalized(const QString& header) {
    QString out;
    for (QChar c : header) {
        if (c.isSpace() || c == QLatin1Char(':') || c == QChar(0xFF1A) || c == QLatin1Char('*'))
            continue;
        out += c.toLower();
    }
    return out;
}

constexpr int kKeyColumn = -2;  // 序号: known, never imported

const QHash<QString, int>& namesAndSynonyms() {
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        const QList<QStringList> synonyms = {
            {QStringLiteral("客户名称"), QStringLiteral("公司"), QStringLiteral("公司名称"),
             QStringLiteral("客户"), QStringLiteral("单位"), QStringLiteral("单位名称"),
             QStringLiteral("客户名"), QStringLiteral("企业名称")},
            {QStringLiteral("联系人"), QStringLiteral("联系人姓名"), QStringLiteral("姓名")},
            {QStringLiteral("联系方式"), QStringLiteral("电话"), QStringLiteral("手机"),
             QStringLiteral("手机号"), QStringLiteral("联系电话"), QStringLiteral("电话号码"),
             QStringLiteral("手机号码")},
            {QStringLiteral("职位"), QStringLiteral("职务"), QStringLiteral("岗位")},
            {QStringLiteral("客户渠道"), QStringLiteral("渠道"), QStringLiteral("来源"),
             QStringLiteral("客户来源")},
            {QStringLiteral("类型"), QStringLiteral("状态"), QStringLiteral("跟进状态")},
            {QStringLiteral("企业类别"), QStringLiteral("企业类型"), QStringLiteral("公司类型")},
            {QStringLiteral("行业类别"), QStringLiteral("行业")},
            {QStringLiteral("编辑时间"), QStringLiteral("修改时间"), QStringLiteral("更新时间")},
            {QStringLiteral("级别"), QStringLiteral("等级"), QStringLiteral("客户级别")},
            {QStringLiteral("备注"), QStringLiteral("说明"), QStringLiteral("描述"),
             QStringLiteral("附注")},
        };
        for (int field = 0; field < synonyms.size(); ++field)
            for (const QString& name : synonyms[field]) t.insert(normalized(name), field);
        t.insert(QStringLiteral("序号"), kKeyColumn);
        return t;
    }();
    return table;
}

}  // namespace

const QStringList& fieldNames() {
    static const QStringList names = {
        QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系方式"),
        QStringLiteral("职位"),     QStringLiteral("客户渠道"), QStringLiteral("类型"),
        QStringLiteral("企业类别"), QStringLiteral("行业类别"), QStringLiteral("编辑时间"),
        QStringLiteral("级别"),     QStringLiteral("备注"),
    };
    return names;
}

int fieldForHeader(const QString& header, bool* known) {
    const auto it = namesAndSynonyms().constFind(normalized(header));
    if (known) *known = it != namesAndSynonyms().constEnd();
    if (it == namesAndSynonyms().constEnd() || *it == kKeyColumn) return kNotImported;
    return *it;
}

bool looksLikeHeader(const QStringList& row) {
    for (const QString& cell : row) {
        bool known = false;
        fieldForHeader(cell, &known);
        if (known) return true;
    }
    return false;
}

QList<int> mappingForHeader(const QStringList& header) {
    QList<int> mapping;
    QList<bool> taken(fieldNames().size(), false);
    for (const QString& cell : header) {
        int field = fieldForHeader(cell);
        if (field != kNotImported && taken[field]) field = kNotImported;
        if (field != kNotImported) taken[field] = true;
        mapping.append(field);
    }
    return mapping;
}

QList<int> mappingByPosition(int columns) {
    QList<int> mapping;
    for (int c = 0; c < columns; ++c) mapping.append(c < fieldNames().size() ? c : kNotImported);
    return mapping;
}

}  // namespace corvane::columns
