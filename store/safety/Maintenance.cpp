#include "Maintenance.h"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "EngineWatch.h"
#include "Error.h"
#include "Leftovers.h"
#include "OwnerOnlyFile.h"
#include "StoreTransaction.h"
#include "WorkProgress.h"

namespace corvane {

namespace {

// A connection of the compaction's own, outside the shared cache: it must see
// the file's locks as another process would, and nothing of it may outlive
// the old file. It never creates the file: one gone meanwhile stays gone.
class PrivateConnection {
public:
    PrivateConnection(const QString& file, const QString& key)
        : db_(engine::openKeyed(file, key.toUtf8(), false, 0, engine::IfMissing::Fail)) {}
    ~PrivateConnection() { engine::close(db_); }
    PrivateConnection(const PrivateConnection&) = delete;
    PrivateConnection& operator=(const PrivateConnection&) = delete;

    sqlite3* handle() const { return db_; }
    void exec(const QString& sql) { engine::exec(db_, sql); }
    QString scalar(const QString& sql) { return engine::scalar(db_, sql); }

    // Attaches `file` as "compacted", keyed with `key`. Both are bound, never
    // written into the statement.
    void attach(const QString& file, const QString& key) {
        engine::Stmt attach(db_, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
        attach.bindText(1, file);
        attach.bindText(2, key);
        attach.step();
    }

private:
    sqlite3* db_;
};

const QString kRule = QString(32, QLatin1Char('='));

void addSection(QStringList& report, const QString& title, const QStringList& lines) {
    report << kRule << title << kRule;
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
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : p.mid(eq + 1);
        const bool secret = name.contains(QLatin1String("Password"), Qt::CaseInsensitive);
        lines << name + QLatin1Char('=') + (secret ? QStringLiteral("*****") : value);
    }
    return lines;
}

QStringList layerLines() {
    return {
        QStringLiteral("Name = Corvane store"),
        QStringLiteral("Version = 1.0"),
        QStringLiteral("Platform = %1 %2")
            .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()),
        QStringLiteral("Qt = %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("Open flags = read-write, create, shared cache"),
        QStringLiteral("Options = cipher_page_size 4096, cache_size 10000, locking_mode "
                       "EXCLUSIVE, synchronous FULL, journal_mode DELETE, journal_size_limit 0, "
                       "foreign_keys ON"),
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
        if (!option) break;
        lines << QStringLiteral("  ") + QString::fromLatin1(option);
    }
    return lines;
}

QStringList sessionLines(Connection& connection, const QString& openError) {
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

void sweepDatabase(const QString& databaseFile, const QString& databasePassword,
                   const CompactionProgress& progress, WorkProgress* work) {
    const auto step = [&progress, work](CompactionStep s) {
        if (work && work->cancelled())
            throw StoreError(QStringLiteral("已取消。"), SQLITE_INTERRUPT);
        if (progress) progress(s);
    };
    const QFileInfo info(databaseFile);
    if (!info.isFile())
        throw StoreError(QStringLiteral("%1: no such database file").arg(databaseFile));
    // The new file goes beside the old one, so that the rename is one step on
    // one file system. Its name is unique and it is removed unless renamed.
    leftovers::removeStale(info.absolutePath(), info.fileName());
    QTemporaryFile compacted(leftovers::compactionTemplateFor(info.absoluteFilePath()));
    if (!compacted.open()) throw StoreError(compacted.errorString());
    compacted.setPermissions(info.permissions());

    {
        PrivateConnection db(databaseFile, databasePassword);
        // Holding the file alone: no other connection may read it while the
        // copy is made, nor use the old file once it is replaced.
        db.exec("PRAGMA locking_mode = EXCLUSIVE");
        StoreTransaction(db.handle(), TransactionLock::Exclusive).commit();

        step(CompactionStep::Exporting);
        // The copy's share of the work: the new file's size against the old
        // one's, which bounds it.
        const qint64 oldSize = std::max<qint64>(info.size(), 1);
        const int newFile = compacted.handle();
        engine::EngineWatch::GoOn tick;
        if (work)
            tick = [work, oldSize, newFile](qint64) {
                struct stat written {};
                if (::fstat(newFile, &written) == 0)
                    work->setPermille(static_cast<int>(std::min<qint64>(
                        900, 900 * static_cast<qint64>(written.st_size) / oldSize)));
                return !work->cancelled();
            };
        // Asked every few milliseconds of copying.
        engine::EngineWatch watch(db.handle(), 20000, tick);
        db.attach(compacted.fileName(), databasePassword);
        db.exec("PRAGMA compacted.cipher_page_size = 4096");
        // The new file takes the database's name only once it is whole,
        // checked and synced below: until then it needs no journal and no
        // sync of its own. Written with a journal and synced at every spill
        // of the cache, the copy took half as long again.
        db.exec("PRAGMA compacted.journal_mode = OFF");
        db.exec("PRAGMA compacted.synchronous = OFF");
        // The engine's copy appends to every table and index in key order, so
        // a small cache suffices; a larger one was no faster.
        db.exec("PRAGMA compacted.cache_size = -16384");
        // sqlcipher_export creates the tables and their indexes, then copies
        // each table with INSERT ... SELECT *, which the engine performs as a
        // transfer: the records and the entries of each index are appended in
        // their stored order, nothing is sorted or decoded. Creating the
        // indexes after the rows instead sorts each of them again and took
        // twice as long. Views, triggers and the full-text table are copied
        // as schema entries last, so no trigger fires during the copy.
        try {
            StoreTransaction copying(db.handle(), TransactionLock::Deferred);
            db.exec("SELECT sqlcipher_export('compacted')");
            // The export leaves the header's numbers at their defaults.
            for (const char* number : {"user_version", "application_id"})
                db.exec(QStringLiteral("PRAGMA compacted.%1 = %2")
                            .arg(QLatin1String(number), db.scalar(QStringLiteral("PRAGMA main.") +
                                                                  QLatin1String(number))));
            copying.commit();
        } catch (const StoreError&) {
            // Stopped through the progress handler, the export reports its
            // own error: say what happened.
            if (work && work->cancelled())
                throw StoreError(QStringLiteral("已取消。"), SQLITE_INTERRUPT);
            throw;
        }

        step(CompactionStep::Checking);
        // The new file goes to the disk while it is read back: the sync waits
        // for the disk, the check for the processor.
        std::exception_ptr syncFailure;
        {
            std::jthread sync([file = compacted.fileName(), &syncFailure] {
                try {
                    engine::syncFile(file);
                } catch (...) {
                    syncFailure = std::current_exception();
                }
            });
            // quick_check reads and decrypts every page of the new file and
            // checks every b-tree; integrity_check also looks every index
            // entry up in its table, which took 16 s (50 s with the default
            // cache) on a file of a million records against about 2 s.
            const QString check = db.scalar("PRAGMA compacted.quick_check");
            if (check != QLatin1String("ok"))
                throw StoreError(QStringLiteral("quick_check: ") + check);
        }
        if (syncFailure) std::rethrow_exception(syncFailure);
        db.exec("DETACH DATABASE compacted");

        step(CompactionStep::Replacing);
        if (work) work->setPermille(1000);
        const QByteArray from = QFile::encodeName(compacted.fileName());
        const QByteArray to = QFile::encodeName(info.absoluteFilePath());
        if (::rename(from.constData(), to.constData()) != 0)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        compacted.setAutoRemove(false);
        // The file is replaced by now: a folder that fails to sync only
        // risks the old file's coming back after a power cut.
        try {
            engine::syncFolder(info.absolutePath());
        } catch (const Error&) {
        }
    }
    // The engine's caches and the heap the copy used go back to the system.
    sqlite3_release_memory(std::numeric_limits<int>::max());
    malloc_trim(0);
}

QStringList connectionReport(Connection& connection) {
    QString openError;
    try {
        connection.open();
    } catch (const Error& e) {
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
    if (scope == NameScope::Own) sql += QStringLiteral(" AND instr(name, 'sqlite_') = 0");
    // The search index's and the sort keys' tables and view are ours, but
    // not the user's tables.
    sql += QStringLiteral(" AND instr(name, 'search_index') <> 1");
    sql += QStringLiteral(" AND instr(name, 'MyTable_SortKey') <> 1");
    QStringList names;
    Statement statement(connection, sql);
    while (statement.step()) names << statement.text(0);
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
    return names;
}

}  // namespace corvane
