#include "Backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "BackupKey.h"
#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "Error.h"
#include "Leftovers.h"
#include "OwnerOnlyFile.h"
#include "SystemError.h"
#include "WorkProgress.h"

namespace corvane::backup {

namespace {

// Pages copied per step: about a megabyte, so that a stop request or a writer
// of the window waits at most a few milliseconds.
constexpr int kPagesPerStep = 256;

QString fileError(const QString& file, int code, const QString& engineMessage) {
    const QString name = QDir::toNativeSeparators(file);
    switch (code) {
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间不足，无法写入“%1”。").arg(name);
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return QStringLiteral("无法写入“%1”：文件夹不存在或没有写入权限。").arg(name);
        case SQLITE_IOERR:
            return QStringLiteral("写入“%1”时出错：%2").arg(name, engineMessage);
        default:
            return QStringLiteral("写入“%1”失败：%2").arg(name, engineMessage);
    }
}

void removeFile(const QString& path) { QFile::remove(path); }

void checkPages(sqlite3* db, const QString& what) {
    // quick_check reads and decrypts every page and checks every b-tree; the
    // full integrity_check also looks every index entry up in its table, which
    // took 37-46 s on a million records against under 2 s (a backup or a
    // restore must stay within three raw reads of the file) and adds nothing
    // for a page-for-page copy.
    const QString result = engine::scalar(db, QStringLiteral("PRAGMA quick_check"));
    if (result != QLatin1String("ok"))
        throw StoreError(QStringLiteral("%1未通过完整性检查：%2").arg(what, result),
                         SQLITE_CORRUPT);
}

// The first byte of a journal's header is zero once the engine is done with
// it (a persistent journal, or one whose transaction ended): the engine itself
// rolls back only a journal whose header is still there.
bool holdsChangesToRollBack(const QString& journal) {
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) return false;
    char first = 0;
    return file.read(&first, 1) == 1 && first != 0;
}

class Handle {
public:
    explicit Handle(sqlite3* db) : db_(db) {}
    ~Handle() { engine::close(db_); }
    sqlite3* get() const { return db_; }
    sqlite3* release() { return std::exchange(db_, nullptr); }
    void close() {
        engine::close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_;
};

}  // namespace

QString defaultFileName(const QDateTime& when) {
    return QStringLiteral("Corvane备份-%1.%2")
        .arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")), QString::fromUtf16(kSuffix));
}

void copyDatabase(sqlite3* source, const QString& target, const QByteArray& key,
                  WorkProgress* progress, int kdfIterations, int progressFrom) {
    const auto reach = [progress, progressFrom](int permille) {
        if (progress) progress->setPermille(progressFrom + permille * (1000 - progressFrom) / 1000);
    };
    const QString temporary = leftovers::temporaryNameFor(target);
    // Created for its owner alone before the engine writes into it: a backup
    // holds every customer, encrypted or not.
    if (const int error = engine::createOwnerOnly(temporary))
        throw StoreError(
            fileError(target, error == ENOSPC || error == EDQUOT ? SQLITE_FULL : SQLITE_CANTOPEN,
                      systemErrorText(error)));
    try {
        // Many rounds are derived once here, not again by each connection.
        const bool derived = kdfIterations > 0 && !key.isEmpty();
        const QByteArray fileKey = derived ? rawKey(key, newSalt(), kdfIterations) : key;
        const int rounds = derived ? 0 : kdfIterations;
        sqlite3* opened = nullptr;
        try {
            opened = engine::openKeyed(temporary, fileKey, false, rounds);
        } catch (const StoreError& e) {
            throw StoreError(fileError(target, e.code(), e.message()), e.code());
        }
        Handle destination(opened);
        // A scratch file needs no journal: it takes its name only when whole.
        engine::exec(destination.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
        engine::exec(destination.get(), QStringLiteral("PRAGMA synchronous = OFF"));

        sqlite3_backup* copy = sqlite3_backup_init(destination.get(), "main", source, "main");
        if (!copy)
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(destination.get())),
                             sqlite3_errcode(destination.get()));
        int rc = SQLITE_OK;
        while (true) {
            rc = sqlite3_backup_step(copy, kPagesPerStep);
            if (progress) {
                const int total = sqlite3_backup_pagecount(copy);
                const int left = sqlite3_backup_remaining(copy);
                if (total > 0) reach(static_cast<int>(900LL * (total - left) / total));
                if (progress->cancelled()) break;
            }
            if (rc == SQLITE_DONE) break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                QThread::msleep(5);  // another connection is writing: let it finish
                continue;
            }
            if (rc != SQLITE_OK) break;
        }
        const int finish = sqlite3_backup_finish(copy);
        if (progress && progress->cancelled())
            throw StoreError(QStringLiteral("已取消。"), SQLITE_INTERRUPT);
        if (rc != SQLITE_DONE || finish != SQLITE_OK) {
            const int code = sqlite3_errcode(destination.get());
            throw StoreError(
                fileError(target, code, QString::fromUtf8(sqlite3_errmsg(destination.get()))),
                code);
        }
        destination.close();

        // Read back by a connection of its own, not from the cache that wrote
        // it, while the file goes to the disk: the sync waits for the disk,
        // the check for the processor.
        std::exception_ptr syncFailure;
        {
            std::jthread sync([&temporary, &target, &syncFailure] {
                try {
                    engine::syncFile(temporary);
                } catch (const Error& e) {
                    syncFailure = std::make_exception_ptr(
                        StoreError(fileError(target, SQLITE_IOERR, e.message()), SQLITE_IOERR));
                }
            });
            Handle check(engine::openKeyed(temporary, fileKey, true, rounds));
            checkPages(check.get(), QStringLiteral("新写入的文件"));
            check.close();
        }
        if (syncFailure) std::rethrow_exception(syncFailure);
        reach(980);

        if (::rename(QFile::encodeName(temporary).constData(),
                     QFile::encodeName(target).constData()) != 0)
            throw StoreError(
                fileError(target, SQLITE_CANTOPEN, QString::fromLocal8Bit(strerror(errno))));
        engine::syncFolder(QFileInfo(target).absolutePath());
        reach(1000);
    } catch (...) {
        removeFile(temporary);
        throw;
    }
}

std::unique_ptr<Connection> openSource(const QString& databaseFile,
                                       const QString& databasePassword) {
    auto source = std::make_unique<Connection>(QStringLiteral("BackupSource"));
    configureConnection(*source, databaseFile, databasePassword);
    source->open();
    return source;
}

void writeBackup(Connection& source, const QString& target, const QString& backupPassword,
                 WorkProgress* progress) {
    leftovers::removeStale(QFileInfo(target).absolutePath(),
                           QFileInfo(source.databaseFile()).fileName());
    copyDatabase(source.handle(), target, backupPassword.toUtf8(), progress, kBackupKdfIterations);
}

void writeBackup(const QString& databaseFile, const QString& databasePassword,
                 const QString& target, const QString& backupPassword, WorkProgress* progress) {
    const std::unique_ptr<Connection> source = openSource(databaseFile, databasePassword);
    writeBackup(*source, target, backupPassword, progress);
}

namespace {

// Opens and checks a file to restore; `allPages` also reads every page (a
// restore leaves that to the check of its copy).
sqlite3* openBackup(const QString& file, const QByteArray& key, KeyKind kind, bool allPages) {
    const QString notBackup =
        QStringLiteral("“%1”不是 Corvane 的备份文件。").arg(QDir::toNativeSeparators(file));
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("无法打开“%1”：%2")
                             .arg(QDir::toNativeSeparators(file), raw.errorString()));
    const QByteArray head = raw.read(16);
    const qint64 size = raw.size();
    raw.close();
    if (head.startsWith(QByteArrayLiteral("SQLite format 3")))
        throw StoreError(notBackup + QStringLiteral("它是一个未加密的 SQLite 数据库。"),
                         SQLITE_NOTADB);
    if (size < 4096)
        throw StoreError(notBackup + QStringLiteral("文件太小，可能不完整。"), SQLITE_NOTADB);
    if (size % 4096 != 0)
        throw StoreError(
            QStringLiteral("备份文件“%1”已损坏：文件不完整。").arg(QDir::toNativeSeparators(file)),
            SQLITE_CORRUPT);

    sqlite3* db = nullptr;
    try {
        // A password backup is keyed with many rounds; one made before they
        // were raised opens with the engine's default.
        if (kind == KeyKind::BackupPassword) {
            try {
                db = engine::openKeyed(
                    file, rawKey(key, head.left(kSaltBytes), kBackupKdfIterations), true);
            } catch (const StoreError& e) {
                if (e.code() != SQLITE_NOTADB) throw;
            }
        }
        if (!db) db = engine::openKeyed(file, key, true);
    } catch (const StoreError& e) {
        if (e.code() == SQLITE_NOTADB && kind == KeyKind::DatabaseKey)
            throw StoreError(QStringLiteral("这份自动备份是用另一个数据库密钥保存的，无法在此打开；"
                                            "请选择带密码的备份文件（.cvbak）。"),
                             SQLITE_NOTADB);
        if (e.code() == SQLITE_NOTADB)
            throw StoreError(QStringLiteral("密码不正确，或者“%1”不是 Corvane 的备份文件。")
                                 .arg(QDir::toNativeSeparators(file)),
                             SQLITE_NOTADB);
        if (e.code() == SQLITE_CORRUPT)
            throw StoreError(QStringLiteral("备份文件“%1”已损坏：%2")
                                 .arg(QDir::toNativeSeparators(file), e.message()),
                             SQLITE_CORRUPT);
        throw StoreError(QStringLiteral("无法读取备份文件“%1”：%2")
                             .arg(QDir::toNativeSeparators(file), e.message()),
                         e.code());
    }
    Handle handle(db);
    try {
        // The file's own page count must match its length: a cut file fails here.
        const qint64 pages = engine::scalar(db, QStringLiteral("PRAGMA page_count")).toLongLong();
        if (pages * 4096 != size) throw StoreError(QStringLiteral("文件不完整"), SQLITE_CORRUPT);
        if (allPages) checkPages(db, QStringLiteral("备份文件"));
    } catch (const StoreError& e) {
        throw StoreError(QStringLiteral("备份文件“%1”已损坏：%2")
                             .arg(QDir::toNativeSeparators(file), e.message()),
                         SQLITE_CORRUPT);
    }
    const QStringList needed[] = {
        {QStringLiteral("MyTable"), QStringLiteral("序号"), QStringLiteral("客户名称"),
         QStringLiteral("联系人"), QStringLiteral("联系方式"), QStringLiteral("职位"),
         QStringLiteral("客户渠道"), QStringLiteral("类型"), QStringLiteral("企业类别"),
         QStringLiteral("行业类别"), QStringLiteral("编辑时间"), QStringLiteral("级别"),
         QStringLiteral("备注")},
        {QStringLiteral("MyTable_Admin"), QStringLiteral("序号"), QStringLiteral("用户名"),
         QStringLiteral("密码"), QStringLiteral("登录时间")},
    };
    for (const QStringList& table : needed) {
        QStringList columns;
        engine::Stmt info(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.first()));
        while (info.step()) columns << info.text(1);
        for (qsizetype i = 1; i < table.size(); ++i) {
            if (!columns.contains(table[i]))
                throw StoreError(
                    notBackup + QStringLiteral("其中没有 Corvane 的客户表和管理员表。"),
                    SQLITE_NOTADB);
        }
    }
    return handle.release();
}

}  // namespace

sqlite3* openChecked(const QString& file, const QByteArray& key, KeyKind kind) {
    return openBackup(file, key, kind, true);
}

QString restoreBackup(const QString& backupFile, const QByteArray& backupKey,
                      const QString& databaseFile, const QString& databasePassword,
                      WorkProgress* progress, KeyKind kind) {
    const QFileInfo database(databaseFile);
    leftovers::removeStale(database.absolutePath(), database.fileName());
    Handle backup(openBackup(backupFile, backupKey, kind, false));
    const QString restored = databaseFile + QStringLiteral(".恢复中");
    removeFile(restored);
    try {
        // The copy is read back page by page before it takes the database's
        // name: a damaged page of the backup fails there or while copied.
        copyDatabase(backup.get(), restored, databasePassword.toUtf8(), progress);
    } catch (const StoreError& e) {
        if (e.code() == SQLITE_INTERRUPT) throw;
        // The engine names no file when a page cannot be read: only then is
        // the backup itself read through, to say which one failed.
        bool damaged = false;
        try {
            checkPages(backup.get(), QStringLiteral("备份文件"));
        } catch (const Error&) {
            damaged = true;
        }
        if (!damaged) throw;
        throw StoreError(QStringLiteral("备份文件“%1”已损坏，未做任何恢复。")
                             .arg(QDir::toNativeSeparators(backupFile)),
                         SQLITE_CORRUPT);
    }
    backup.close();
    try {
        // Only a journal with changes still to roll back stops the restore (the
        // next log-in rolls it back); the one the engine keeps after its
        // transactions, or a kill leaves with its header cleared, holds none
        // and goes with the file it belonged to.
        const QString journal = databaseFile + QStringLiteral("-journal");
        if (holdsChangesToRollBack(journal))
            throw StoreError(
                QStringLiteral("数据库还有未完成的修改（存在日志文件），请重新启动程序后再恢复。"));
        QString kept;
        if (QFileInfo::exists(databaseFile)) {
            kept = databaseFile + QStringLiteral(".恢复前-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // A second name for the current file: at every moment the database
            // name holds either the old file or the restored one.
            if (::link(QFile::encodeName(databaseFile).constData(),
                       QFile::encodeName(kept).constData()) != 0)
                throw StoreError(QStringLiteral("无法保留当前数据库为“%1”：%2")
                                     .arg(QDir::toNativeSeparators(kept),
                                          QString::fromLocal8Bit(strerror(errno))));
        }
        if (::rename(QFile::encodeName(restored).constData(),
                     QFile::encodeName(databaseFile).constData()) != 0)
            throw StoreError(
                fileError(databaseFile, SQLITE_CANTOPEN, QString::fromLocal8Bit(strerror(errno))));
        removeFile(journal);
        engine::syncFolder(QFileInfo(databaseFile).absolutePath());
        return kept;
    } catch (...) {
        removeFile(restored);
        throw;
    }
}

}  // namespace corvane::backup
