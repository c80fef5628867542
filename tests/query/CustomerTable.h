#pragma once

// A fresh encrypted database with the customer table, and helpers to fill it
// and to read a statement's rows the plain way for comparison.
#include <QList>
#include <QStringList>
#include <QTest>
#include <memory>

#include "Connection.h"
#include "Query.h"
#include "Schema.h"
#include "TestSupport.h"

namespace corvane::test {

// The eleven text columns of MyTable in their order.
inline const QStringList kTextColumns = {
    QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系方式"),
    QStringLiteral("职位"),     QStringLiteral("客户渠道"), QStringLiteral("类型"),
    QStringLiteral("企业类别"), QStringLiteral("行业类别"), QStringLiteral("编辑时间"),
    QStringLiteral("级别"),     QStringLiteral("备注")};

struct Customer {
    QString name = QStringLiteral("客户");
    QString linkman = QStringLiteral("联系人");
    QString contact = QStringLiteral("13800000000");
    QString type = QStringLiteral("未成交");
    QString remark;

    QStringList values() const {
        return {name,
                linkman,
                contact,
                QStringLiteral("职位"),
                QStringLiteral("电话营销"),
                type,
                QStringLiteral("企业类别"),
                QStringLiteral("行业类别"),
                QStringLiteral("2024-01-02 03:04:05"),
                QStringLiteral("★★"),
                remark};
    }
};

class CustomerTable {
public:
    explicit CustomerTable(bool withIndexes = false) {
        connection.setConnectionString(schema::connectionString(dir.databaseFile()));
        connection.addParam(schema::passwordParam(QStringLiteral("807392")));
        connection.execSQL(schema::kCreateCustomerTable);
        connection.execSQL(schema::kCreateAdminTable);
        if (withIndexes) createIndexes();
    }

    void createIndexes() {
        for (const QString& index : schema::customerIndexes()) connection.execSQL(index);
    }

    qint64 insert(const Customer& customer) { return insertValues(customer.values()); }

    qint64 insertValues(const QStringList& values) {
        connection.execSQL(QStringLiteral("INSERT INTO MyTable(%1) VALUES(?,?,?,?,?,?,?,?,?,?,?)")
                               .arg(kTextColumns.join(u',')),
                           values);
        return connection.execSQLScalar(QStringLiteral("SELECT max(序号) FROM MyTable"))
            .value_or(QString())
            .toLongLong();
    }

    // Records whose name tells their key: 客户1, 客户2, ...
    void fillNumbered(int count) {
        connection.execSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i) {
            Customer c;
            c.name = QStringLiteral("客户%1").arg(i + 1);
            insert(c);
        }
        connection.execSQL(QStringLiteral("COMMIT"));
    }

    void remove(qint64 key) {
        connection.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 = ?"),
                           {QString::number(key)});
    }

    // The rows of a statement as the engine gives them, every column as text.
    QList<QStringList> plainRows(const QString& sql, const QStringList& values = {}) {
        QList<QStringList> rows;
        Statement statement(connection, sql);
        statement.bindTexts(values);
        while (statement.step()) {
            QStringList row;
            for (int c = 0; c < statement.columnCount(); ++c) row << statement.text(c);
            rows << row;
        }
        return rows;
    }

    ScratchDir dir;
    Connection connection;
};

// Every row of an open list, read through the list.
inline QList<QStringList> listedRows(const Query& query) {
    QList<QStringList> rows;
    for (int r = 0; r < query.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < query.fieldCount(); ++f) row << query.text(r, f);
        rows << row;
    }
    return rows;
}

// The 序号 of every row of an open list.
inline QList<qint64> listedKeys(const Query& query) {
    QList<qint64> keys;
    for (int r = 0; r < query.recordCount(); ++r) keys << query.text(r, 0).toLongLong();
    return keys;
}

}  // namespace corvane::test
