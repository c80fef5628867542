/*
 * Builds the customer database that the safety tests start from and turns its contents into lists
 * of strings that can be compared. Live databases are written and read through the program's
 * Connection, backup files through the raw engine calls. Both readers join the fields with "|" in
 * 序号 order, so a list from one can be compared directly with a list from the other.
 */
#include "SafetyFixture.h"

#include <QDate>

#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "SchemaUpdate.h"

namespace corvane::test {

void createCustomerDatabase(const QString& file, int records, const QString& key) {
    Connection c;
    configureConnection(c, file, key);
    createDatabase(c, QStringLiteral("admin-hash"), QDate(2026, 12, 1));
    // One transaction for the whole loop: otherwise SQLite would commit each inserted row on its
    // own, which is slow for thousands of them.
    c.execSQL(QStringLiteral("BEGIN"));
    Statement insert(c, QStringLiteral("INSERT INTO MyTable(客户名称,联系人,联系方式,类型,备注) "
                                       "VALUES(?,?,?,?,?)"));
    const QStringList types{QStringLiteral("跟进中"), QStringLiteral("未成交"),
                            QStringLiteral("已成交")};
    for (int i = 1; i <= records; ++i) {
        // Record 98 becomes 客户98 with contact 联系人1 (98 % 97), phone 013800000098 and types[2],
        // 已成交.
        insert.bindTexts({QStringLiteral("客户%1").arg(i), QStringLiteral("联系人%1").arg(i % 97),
                          QStringLiteral("0%1").arg(13800000000LL + i), types[i % 3],
                          QStringLiteral("备注 %1").arg(i)});
        insert.step();
        // A stepped statement has to be reset before it can take the next row's values.
        insert.reset();
    }
    c.execSQL(QStringLiteral("COMMIT"));
    schema::bringUpToDate(c);  // as at log-in
}

QStringList customerRows(Connection& connection) {
    QStringList rows;
    Statement select(connection, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号"));
    while (select.step()) {
        QStringList fields;
        for (int i = 0; i < select.columnCount(); ++i) fields << select.text(i);
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList customerRows(const QString& file, const QString& key) {
    Connection c(QStringLiteral("Check"));
    configureConnection(c, file, key);
    return customerRows(c);
}

QStringList backupRows(const QString& file, const QString& password) {
    sqlite3* db = backup::openChecked(file, password.toUtf8());
    QStringList rows;
    {
        // The enclosing block destroys both statements before their database handle is closed.
        int columns = 0;
        // table_info answers one row per column, so counting its rows gives the number of fields.
        engine::Stmt info(db, QStringLiteral("PRAGMA table_info(MyTable)"));
        while (info.step()) ++columns;
        engine::Stmt select(db, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号"));
        while (select.step()) {
            QStringList fields;
            for (int i = 0; i < columns; ++i) fields << select.text(i);
            rows << fields.join(QLatin1Char('|'));
        }
    }
    engine::close(db);
    return rows;
}

QString integrityOf(const QString& file, const QString& key) {
    // Writable: a hot journal left by a kill is rolled back first.
    sqlite3* db = engine::openKeyed(file, key.toUtf8(), false);
    const QString result = engine::scalar(db, QStringLiteral("PRAGMA integrity_check"));
    engine::close(db);
    return result;
}

}  // namespace corvane::test
