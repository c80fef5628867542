#include "Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "Connection.h"
#include "Error.h"
#include "OwnerOnlyFile.h"
#include "Schema.h"
#include "StoreTransaction.h"
#include "SystemError.h"

namespace corvane {

namespace {

QString systemReason(int error) { return systemErrorText(error); }

StoreError creationError(const QString& file, const QString& reason, int code = 0) {
    return StoreError(
        QStringLiteral("无法创建数据库文件 %1：%2").arg(QDir::toNativeSeparators(file), reason),
        code);
}

void removeIfPresent(const QByteArray& path) {
    if (::unlink(path.constData()) != 0 && errno != ENOENT) throw Error(systemReason(errno));
}

// Gives the finished file its name. A missing name is taken without
// replacing anything that appeared meanwhile; an unfinished file is replaced.
void moveIntoPlace(const QByteArray& from, const QByteArray& to, bool replace) {
    if (replace) {
        if (::rename(from.constData(), to.constData()) != 0) throw Error(systemReason(errno));
        return;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS) throw Error(systemReason(errno));
    // A file system without that flag: a hard link also refuses an existing name.
    if (::link(from.constData(), to.constData()) != 0) throw Error(systemReason(errno));
    ::unlink(from.constData());
}

// What an interrupted first start leaves: no administrator table, and not a
// single row in any table. Anything else is someone's data.
bool isUnfinished(Connection& connection) {
    QStringList tables;
    {
        Statement names(connection,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                       "name <> 'sqlite_sequence'"));
        while (names.step()) tables << names.text(0);
    }
    if (tables.contains(QStringLiteral("MyTable_Admin"))) return false;
    for (const QString& table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        Statement any(connection, QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(quoted));
        if (any.step()) return false;
    }
    return true;
}

}  // namespace

void configureConnection(Connection& connection, const QString& databaseFile,
                         const QString& databasePassword) {
    connection.setConnectionString(schema::connectionString(databaseFile));
    connection.addParam(schema::passwordParam(databasePassword));
}

DatabaseFileState databaseFileState(const QString& databaseFile, const QString& databasePassword) {
    const QFileInfo info(databaseFile);
    if (!info.isFile()) return DatabaseFileState::Missing;
    if (info.size() == 0) return DatabaseFileState::Unfinished;
    if (databasePassword.isEmpty()) return DatabaseFileState::Present;
    try {
        Connection probe(QStringLiteral("FDConnection1"));
        configureConnection(probe, databaseFile, databasePassword);
        probe.setOpenMode(Connection::OpenMode::ExistingOnly);
        return isUnfinished(probe) ? DatabaseFileState::Unfinished : DatabaseFileState::Present;
    } catch (const Error&) {
        // A wrong key, a damaged or locked file: the later start says which.
        return DatabaseFileState::Present;
    }
}

void createDatabase(Connection& connection, const QString& adminPasswordHash, const QDate& today) {
    connection.close();
    const QString file = connection.databaseFile();
    const QString key = connection.param(QStringLiteral("Password"));
    const QString building = file + QStringLiteral(".new");
    const QByteArray target = file.toUtf8();
    const QByteArray temporary = building.toUtf8();

    // A folder of that name: the engine's own answer, as when it opens one.
    if (QFileInfo(file).isDir())
        throw StoreError(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)), SQLITE_CANTOPEN);
    try {
        // What an interrupted first start left under the temporary name is ours
        // to discard: the folder's single-instance lock is held.
        removeIfPresent(temporary);
        removeIfPresent(temporary + "-journal");
        if (const int error = engine::createOwnerOnly(building)) throw Error(systemReason(error));
    } catch (const Error& e) {
        throw creationError(file, e.message());
    }

    try {
        Connection builder(connection.name());
        configureConnection(builder, building, key);
        builder.setOpenMode(Connection::OpenMode::ExistingOnly);
        StoreTransaction transaction(builder, TransactionLock::Deferred);
        builder.execSQL(schema::kCreateCustomerTable);
        builder.execSQL(schema::kCreateAdminTable);
        for (const QString& index : schema::customerIndexes()) builder.execSQL(index);
        builder.execSQL(schema::kInsertAdmin, {QStringLiteral("admin"), adminPasswordHash,
                                               today.toString(QStringLiteral("yyyy-MM-dd"))});
        transaction.commit();
        builder.close();
        engine::syncFile(building);
    } catch (const Error& e) {
        ::unlink(temporary.constData());
        ::unlink((temporary + "-journal").constData());
        const auto* store = dynamic_cast<const StoreError*>(&e);
        throw creationError(file, e.message(), store ? store->code() : 0);
    }

    try {
        const DatabaseFileState state = databaseFileState(file, key);
        if (state == DatabaseFileState::Present)
            throw Error(QStringLiteral("该位置已经有一个保存着数据的数据库文件，不会覆盖它"));
        // A journal beside a file that is replaced belongs to the old file;
        // the engine would play it back into the new one.
        removeIfPresent(target + "-journal");
        moveIntoPlace(temporary, target, state == DatabaseFileState::Unfinished);
        engine::syncFolder(QFileInfo(file).absolutePath());
    } catch (const Error& e) {
        ::unlink(temporary.constData());
        throw creationError(file, e.message());
    }
    // The caller's connection goes on with the new file.
    connection.open();
}

std::optional<QString> readAdminPassword(Connection& connection) {
    return connection.execSQLScalar(schema::kSelectAdminPassword);
}

void writeAdminPassword(Connection& connection, const QString& adminPasswordHash) {
    connection.execSQL(schema::kUpdateAdminPassword, {adminPasswordHash});
}

}  // namespace corvane
