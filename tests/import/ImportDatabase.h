#pragma once

// A fresh encrypted customer database for the import tests, and its records
// as a separate connection reads them back from the file.
#include <QList>
#include <QStringList>

#include "Connection.h"
#include "Schema.h"
#include "TestSupport.h"

namespace corvane::test {

inline const QString kImportTestKey = QStringLiteral("807392");

class ImportDatabase {
public:
    ImportDatabase() {
        connection.setConnectionString(schema::connectionString(dir.databaseFile()));
        connection.addParam(schema::passwordParam(kImportTestKey));
        connection.execSQL(schema::kCreateCustomerTable);
        connection.execSQL(schema::kCreateAdminTable);
        for (const QString& index : schema::customerIndexes()) connection.execSQL(index);
    }

    void insert(const QStringList& elevenTexts) {
        connection.execSQL(
            QStringLiteral("INSERT INTO MyTable(客户名称,联系人,联系方式,职位,客户渠道,"
                           "类型,企业类别,行业类别,编辑时间,级别,备注) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
            elevenTexts);
    }

    // The number of records, read through a connection of its own.
    qint64 countInFile() const {
        const_cast<Connection&>(connection).close();
        Connection reader(QStringLiteral("reader"));
        reader.setConnectionString(schema::connectionString(dir.databaseFile()));
        reader.addParam(schema::passwordParam(kImportTestKey));
        return reader.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
            .value_or(QString())
            .toLongLong();
    }

    // Every record with all twelve columns, in key order, read through a
    // connection of its own; and the largest key ever given.
    QList<QStringList> recordsInFile() const {
        Connection reader(QStringLiteral("reader"));
        reader.setConnectionString(schema::connectionString(dir.databaseFile()));
        reader.addParam(schema::passwordParam(kImportTestKey));
        // The writing connection holds the file in exclusive mode: close it
        // first, it reopens by itself on its next statement.
        const_cast<Connection&>(connection).close();
        QList<QStringList> rows;
        Statement statement(reader, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号"));
        while (statement.step()) {
            QStringList row;
            for (int c = 0; c < statement.columnCount(); ++c) row << statement.text(c);
            rows << row;
        }
        Statement sequence(reader,
                           QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='MyTable'"));
        rows << QStringList{QStringLiteral("seq"),
                            sequence.step() ? sequence.text(0) : QStringLiteral("none")};
        return rows;
    }

    ScratchDir dir;
    Connection connection;
};

}  // namespace corvane::test
