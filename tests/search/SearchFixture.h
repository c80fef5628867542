#pragma once

// Customers with names, people and numbers that the filter tests look for,
// in a fresh database with or without the search index.
#include <QStringList>

#include "CustomerTable.h"
#include "SearchIndex.h"

namespace corvane::test {

inline Customer customer(const QString& name, const QString& linkman, const QString& contact,
                         const QString& remark = QString(),
                         const QString& type = QStringLiteral("未成交")) {
    Customer c;
    c.name = name;
    c.linkman = linkman;
    c.contact = contact;
    c.remark = remark;
    c.type = type;
    return c;
}

// Names of the records with these keys, in the keys' order.
inline QStringList namesOf(Connection& connection, const std::vector<qint64>& keys) {
    QStringList names;
    for (const qint64 key : keys)
        names << connection
                     .execSQLScalar(QStringLiteral("SELECT 客户名称 FROM MyTable WHERE 序号 = ?"),
                                    {QString::number(key)})
                     .value_or(QStringLiteral("<gone>"));
    return names;
}

inline QStringList filtered(Connection& connection, const QString& filterText) {
    return namesOf(connection, search::matchingKeys(connection, filterText));
}

// The filter texts the upkeep tests probe the index with.
inline const QStringList kProbes = {
    QStringLiteral("天河"), QStringLiteral("5678"),   QStringLiteral("gz"),
    QStringLiteral("公司"), QStringLiteral("zs"),     QStringLiteral("zhangsan"),
    QStringLiteral("新"),   QStringLiteral("改名后"), QStringLiteral("营销"),
};

}  // namespace corvane::test
