#include "Maintenance.h"

#include <sqlite3.h>

#include <QSysInfo>
#include <algorithm>

#include "Connection.h"
#include "Database.h"
#include "Error.h"

namespace corvane {

namespace {

const QString kRule = QString(32, QLatin1Char('='));

void addSection(QStringList& report, const QString& title, const QStringList& lines) {
    report << kRule << title << kRule;
    // Of the four sections only the connection definition can be empty, when the connection has no
    // parameters.
    if (lines.isEmpty())
        report << QStringLiteral("Not accessible.");
    else
        report << lines;
}

QString pragmaText(Connection& c, const QString& pragma) {
    try {
        return c.execSQLScalar(QStringLiteral("PRAGMA ") + pragma).value_or(QString());
    } catch (const StoreError& e) {
        return e.message();
    }
}

QStringList definitionLines(const Connection& connection) {
    QStringList lines;
    for (const QString& p : connection.params()) {
        // Split at the first = only, so a value may hold more of them: “Key=a=b” gives the name
        // Key and the value a=b.
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : p.mid(eq + 1);
        // The value is masked when the name contains Password in any case, so “DB_password=abc”
        // shows as “DB_password=*****”.
        const bool secret = name.contains(QLatin1String("Password"), Qt::CaseInsensitive);
        lines << name + QLatin1Char('=') + (secret ? QStringLiteral("*****") : value);
    }
    return lines;
}

QStringList layerLines() {
    // Open flags, options and text handling are literals, not read from the connection, and need
    // editing by hand when those settings change; sessionLines shows the values in force.
    return {
        QStringLiteral("Name = Corvane store"),
        QStringLiteral("Version = 1.0"),
        QStringLiteral("Platform = %1 %2")
            .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()),
        QStringLiteral("Qt = %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("Open flags = read-write, create, shared cache"),
        QStringLiteral("Options = cipher_page_size 4096, cache_size 10000, locking_mode "
                       "EXCLUSIVE, synchronous FULL, journal_mode DELETE, foreign_keys ON"),
        QStringLiteral("Texts = bound as UTF-8, trailing characters below U+0021 removed"),
    };
}

QStringList clientLines(Connection& connection) {
    QStringList lines;
    lines << QStringLiteral("Client = SQLCipher (libsqlcipher, dynamic)")
          << QStringLiteral("SQLite version = %1").arg(QString::fromLatin1(sqlite3_libversion()))
          << QStringLiteral("SQLite source = %1").arg(QString::fromLatin1(sqlite3_sourceid()))
          << QStringLiteral("Thread safe = %1").arg(sqlite3_threadsafe());
    if (connection.isOpen())
        lines << QStringLiteral("SQLCipher version = %1")
                     .arg(pragmaText(connection, QStringLiteral("cipher_version")));
    lines << QStringLiteral("Compile options:");
    for (int i = 0;; ++i) {
        const char* option = sqlite3_compileoption_get(i);
        // The engine returns null past the last option.
        if (!option) break;
        lines << QStringLiteral("  ") + QString::fromLatin1(option);
    }
    return lines;
}

QStringList sessionLines(Connection& connection, const QString& openError) {
    // Tested first, since a failed open would otherwise read just “Not connected.”
    if (!openError.isEmpty()) return {QStringLiteral("Connecting failed: ") + openError};
    if (!connection.isOpen()) return {QStringLiteral("Not connected.")};
    QStringList lines;
    lines << QStringLiteral("Changes = %1").arg(connection.totalChanges());
    const auto pragmaLine = [&](const QString& label, const QString& pragma) {
        lines << label + QStringLiteral(" = ") + pragmaText(connection, pragma);
    };
    pragmaLine(QStringLiteral("Text encoding"), QStringLiteral("encoding"));
    pragmaLine(QStringLiteral("Cipher"), QStringLiteral("cipher"));
    pragmaLine(QStringLiteral("Cipher page size"), QStringLiteral("cipher_page_size"));
    pragmaLine(QStringLiteral("KDF iterations"), QStringLiteral("kdf_iter"));
    pragmaLine(QStringLiteral("Page size"), QStringLiteral("page_size"));
    pragmaLine(QStringLiteral("Page count"), QStringLiteral("page_count"));
    pragmaLine(QStringLiteral("Free pages"), QStringLiteral("freelist_count"));
    pragmaLine(QStringLiteral("Cache size"), QStringLiteral("cache_size"));
    pragmaLine(QStringLiteral("Locking mode"), QStringLiteral("locking_mode"));
    pragmaLine(QStringLiteral("Journal mode"), QStringLiteral("journal_mode"));
    pragmaLine(QStringLiteral("Synchronous"), QStringLiteral("synchronous"));
    return lines;
}

}  // namespace

void sweepDatabase(const QString& databaseFile, const QString& databasePassword) {
    Connection validate(QStringLiteral("FDSQLiteValidate1"));
    configureConnection(validate, databaseFile, databasePassword);
    // VACUUM rebuilds the whole file to give back its free pages. It can't run inside a
    // transaction and needs spare disk space for the rebuilt copy.
    validate.execSQL(QStringLiteral("VACUUM"));
    validate.close();
}

QStringList connectionReport(Connection& connection) {
    QString openError;
    try {
        connection.open();
    } catch (const Error& e) {
        // Kept for the session section; the other sections can be filled without an open
        // connection.
        openError = e.message();
    }
    QStringList report;
    addSection(report, QStringLiteral("Connection definition"), definitionLines(connection));
    addSection(report, QStringLiteral("Data access layer"), layerLines());
    addSection(report, QStringLiteral("Client info"), clientLines(connection));
    addSection(report, QStringLiteral("Session info"), sessionLines(connection, openError));
    return report;
}

QStringList tableNames(Connection& connection, bool tables, bool views, NameScope scope) {
    QStringList types;
    if (tables) types << QStringLiteral("'table'");
    if (views) types << QStringLiteral("'view'");
    if (types.isEmpty()) return {};
    QString sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type IN (%1)")
                      .arg(types.join(QLatin1Char(',')));
    // Leaves out the engine's own tables, such as sqlite_sequence. With LIKE, the _ would match
    // any character.
    if (scope == NameScope::Own) sql += QStringLiteral(" AND instr(name, 'sqlite_') = 0");
    QStringList names;
    Statement statement(connection, sql);
    while (statement.step()) names << statement.text(0);
    // Compared in upper case, so “apple” comes before “Zebra”, which a plain comparison would
    // reverse.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
    return names;
}

}  // namespace corvane
