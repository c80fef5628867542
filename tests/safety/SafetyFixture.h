#pragma once

#include <QString>
#include <QStringList>

namespace corvane {
class Connection;
}

namespace corvane::test {

inline const QString kSafetyKey = QStringLiteral("safety-database-key");

// Creates the program's database in `file` with `records` numbered customers
// ("客户1", "客户2", …) and the administrator hash "admin-hash".
void createCustomerDatabase(const QString& file, int records, const QString& key = kSafetyKey);

// Every customer row as one text, in 序号 order: what must survive intact.
QStringList customerRows(Connection& connection);
QStringList customerRows(const QString& file, const QString& key = kSafetyKey);

// The customer rows of a backup file, opened the way a restore opens it.
QStringList backupRows(const QString& file, const QString& password);

// The result of PRAGMA integrity_check on a file opened on its own.
QString integrityOf(const QString& file, const QString& key = kSafetyKey);

}  // namespace corvane::test
