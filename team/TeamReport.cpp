/*
 * Collects the lines of a plain text report, each value read through the one connection passed in.
 * Facts about the server and database come first, then the table names are read from the catalog
 * and each table is counted by a query of its own.
 */
#include "TeamReport.h"

#include "TeamConnection.h"
#include "TeamSchema.h"

namespace corvane::team {

QStringList teamDatabaseReport(TeamConnection& connection) {
    QStringList lines;
    // The last of these reads goes straight to SchemaVersion, so Corvane's schema must already
    // exist.
    lines << QStringLiteral("==> 团队服务器:") << QStringLiteral("服务器=%1").arg(connection.host())
          << QStringLiteral("数据库=%1").arg(connection.database())
          << QStringLiteral("用户=%1").arg(connection.user())
          << QStringLiteral("PostgreSQL 版本=%1")
                 .arg(connection.scalar(QStringLiteral("SHOW server_version")))
          << QStringLiteral("数据库大小=%1")
                 .arg(connection.scalar(
                     QStringLiteral("SELECT pg_size_pretty(pg_database_size(current_database()))")))
          << QStringLiteral("结构版本=%1")
                 .arg(connection.scalar(QStringLiteral("SELECT 版本 FROM corvane.SchemaVersion")));
    lines << QString() << QStringLiteral("==> 各表的记录数:");
    // The tables of Corvane's schema, by their names on the server; the
    // counts are exact, each a read of its table.
    const TeamResult tables = connection.exec(
        QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                       "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' ORDER "
                       "BY c.relname"),
        {QString::fromUtf16(kSchemaName)});
    for (int row = 0; row < tables.rowCount(); ++row) {
        const QString table = tables.text(row, 0);
        // A query parameter can stand for a value but not for a table, so the names go into the
        // text itself, quoted to keep their exact spelling.
        const QString count =
            connection.scalar(QStringLiteral("SELECT count(*) FROM %1.%2")
                                  .arg(connection.quoteIdentifier(QString::fromUtf16(kSchemaName)),
                                       connection.quoteIdentifier(table)));
        // Passing both to one arg call fills them in a single pass, so a "%2" inside a table name
        // would stay as it is.
        lines << QStringLiteral("%1=%2").arg(table, count);
    }
    return lines;
}

}  // namespace corvane::team
