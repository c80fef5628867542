/*
 * Copies the team's customers, follow-ups and recycle bin from one server snapshot into a keyed
 * scratch SQLite file, then writes that file out as the backup. The constructor makes the empty
 * scratch file and its key, write() opens it again and fills it, and the destructor deletes it, so
 * the object has to live until write() has returned. Each row goes from a COPY line through
 * parseCopyRow() into the bound values of a prepared INSERT. A stop by the user travels as an
 * exception from the copying loop to write(), which turns it into an empty result.
 */
#include "TeamBackup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "Error.h"
#include "Leftovers.h"
#include "SchemaUpdate.h"
#include "TeamConnection.h"
#include "TeamCopyText.h"
#include "TeamCustomer.h"
#include "WorkProgress.h"

namespace corvane::team {

namespace {

// Rows between two progress reports. Filling looks for a cancel only at these points, so a stop
// takes effect up to 1000 rows late.
constexpr qint64 kProgressEvery = 1000;
// Filling the file is this share of the progress; writing the backup out
// (copy, check, sync) the rest.
constexpr int kFillPermille = 700;

// Stopped by the user: unwinds to write(), which answers nothing.
struct Stopped {};

// Closes the scratch file on every way out of write(), exceptions included; the FileInsert
// statements are finalized earlier, inside copy().
class Handle {
public:
    explicit Handle(sqlite3* db) : db_(db) {}
    ~Handle() { engine::close(db_); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_;
};

// One INSERT into the file, its values bound from a COPY row.
class FileInsert {
public:
    // When preparing fails, the destructor does not run, but SQLite has then left stmt_ null, so
    // there is nothing to finalize.
    FileInsert(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            fail();
    }
    ~FileInsert() { sqlite3_finalize(stmt_); }
    FileInsert(const FileInsert&) = delete;
    FileInsert& operator=(const FileInsert&) = delete;

    // Values go by position: field 0 to parameter 1 and so on. The count is compared first,
    // because SQLite would store a parameter that was never bound as NULL without complaint.
    void insert(const std::vector<CopyField>& fields) {
        if (int(fields.size()) != sqlite3_bind_parameter_count(stmt_))
            throw StoreError(QStringLiteral("团队服务器送来的一行数据的列数不对。"));
        for (int i = 0; i < int(fields.size()); ++i) {
            const CopyField& field = fields[size_t(i)];
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so `fields`
            // must stay unchanged until the step below is done.
            const int rc = field.isNull ? sqlite3_bind_null(stmt_, i + 1)
                                        : sqlite3_bind_text(stmt_, i + 1, field.text.constData(),
                                                            int(field.text.size()), SQLITE_STATIC);
            if (rc != SQLITE_OK) fail();
        }
        if (sqlite3_step(stmt_) != SQLITE_DONE) fail();
        // A statement that was stepped has to be reset before it takes new values; clearing the
        // bindings drops the pointers into the caller's row.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    // The result code goes along with the message, since write() tells an interrupted statement
    // from other errors by it.
    [[noreturn]] void fail() const {
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(db_)), sqlite3_errcode(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One object serves all the tables in turn: done_ runs on from one copy() to the next, so the
// progress covers the whole fill.
class Filling {
public:
    // A total of at least 1 keeps the division in copy() valid for a team without any rows.
    Filling(TeamConnection& server, sqlite3* file, WorkProgress* progress, qint64 total)
        : server_(server), file_(file), progress_(progress), total_(std::max<qint64>(total, 1)) {}

    // Every row of the server's `select` into the file's `table(columns)`.
    qint64 copy(const QString& select, const QString& table, const QString& columns) {
        // One marker per column, counted by the commas: "a, b, c" has two and gives "?,?,?".
        // `select` must deliver the same columns in the same order.
        const QStringList markers(columns.count(u',') + 1, QStringLiteral("?"));
        // Prepared before the COPY begins, so an INSERT that fails to prepare throws while there
        // are no rows to drain.
        FileInsert insert(file_, QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                                     .arg(table, columns, markers.join(u',')));
        server_.beginCopyOut(QStringLiteral("COPY (%1) TO STDOUT").arg(select));
        QByteArray row;
        std::vector<CopyField> fields;
        qint64 copied = 0;
        bool stopped = false;
        // The COPY is read to its end even when stopped or failed, so that the
        // connection can roll back.
        try {
            while (server_.getCopyData(row)) {
                if (stopped) continue;
                parseCopyRow(row, fields);
                insert.insert(fields);
                ++copied;
                if (++done_ % kProgressEvery == 0 && progress_) {
                    // With 4000 rows in total, row 1000 gives 700 * 1000 / 4000 = 175. The min()
                    // keeps the fill within its own share.
                    progress_->setPermille(int(kFillPermille * std::min(done_, total_) / total_));
                    stopped = progress_->cancelled();
                }
            }
        } catch (const StoreError&) {
            while (server_.getCopyData(row)) {
            }
            throw;
        }
        if (stopped) throw Stopped();
        return copied;
    }

private:
    TeamConnection& server_;
    sqlite3* file_;
    WorkProgress* progress_;
    qint64 total_;
    qint64 done_ = 0;
};

// Keys the one-person program gives next continue after the server's.
void continueKeysAfter(sqlite3* file, const QString& table, qint64 last) {
    // Zero also stands for a sequence without a readable last value, as toLongLong() gives 0 for
    // text that is no number.
    if (last <= 0) return;
    // Raises the counter, never lowers it: with rows up to 12 and a last server key of 20, seq
    // becomes 20 and the next key 21.
    engine::Stmt update(file, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) "
                                             "WHERE name = ?"));
    update.bindInt64(1, last);
    update.bindText(2, table);
    update.step();
    // A matching row counts as changed even when seq keeps its value, so zero means there is no
    // row yet. SQLite adds one only at the first insert into an AUTOINCREMENT table, so a table
    // left empty needs its own.
    if (sqlite3_changes(file) > 0) return;
    engine::Stmt insert(file,
                        QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"));
    insert.bindText(1, table);
    insert.bindInt64(2, last);
    insert.step();
}

const QString kFollowUpColumns = QStringLiteral("跟进时间, 方式, 内容, 下次跟进");

}  // namespace

TeamBackup::TeamBackup(const QString& target, const QString& adminPasswordHash, const QDate& today)
    : target_(target), scratch_(leftovers::temporaryNameFor(target)) {
    // Base 36 yields only digits and lower-case letters, so the key is the same whether passed as
    // text here or as bytes in write().
    scratchKey_ = QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                  QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    Connection file(QStringLiteral("TeamBackupFile"));
    configureConnection(file, scratch_, QString::fromLatin1(scratchKey_));
    try {
        createDatabase(file, adminPasswordHash, today);
        schema::bringUpToDate(file);
    } catch (const StoreError& e) {
        // The temporary name means nothing to the user: the folder does.
        throw StoreError(
            QStringLiteral("无法在“%1”中写入备份：%2")
                .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()), e.message()),
            e.code());
    }
    // write() opens the file anew by name and key, possibly on another thread, so this connection
    // must not stay open.
    file.close();
}

TeamBackup::~TeamBackup() {
    QFile::remove(scratch_ + QStringLiteral("-journal"));
    QFile::remove(scratch_);
}

std::optional<TeamBackupCounts> TeamBackup::write(TeamConnection& server,
                                                  const QString& backupPassword,
                                                  WorkProgress* progress) {
    const QString fields = customerFieldNames().join(QStringLiteral(", "));
    TeamBackupCounts counts;
    try {
        Handle file(engine::openKeyed(scratch_, scratchKey_, false, 0, engine::IfMissing::Fail));
        // A scratch file: whole or thrown away.
        engine::exec(file.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
        // Without a journal a failed fill cannot be rolled back. That is acceptable because
        // copyDatabase() is reached only after COMMIT.
        engine::exec(file.get(), QStringLiteral("PRAGMA synchronous = OFF"));
        {
            // One picture of the server: colleagues go on working meanwhile.
            TeamTransaction snapshot(server);
            // PostgreSQL accepts the isolation level only before the transaction's first query. At
            // the default level each COPY would see its own moment, and a follow-up could arrive
            // without its customer.
            server.exec(
                QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            // Sequences stand outside the snapshot, so the last keys may be ahead of the copied
            // rows; that merely leaves a gap in the numbering.
            const TeamResult sizes = server.exec(QStringLiteral(
                "SELECT (SELECT count(*) FROM corvane.MyTable) + (SELECT count(*) FROM "
                "corvane.MyTable_FollowUp) + (SELECT count(*) FROM corvane.MyTable_RecycleBin) + "
                "(SELECT count(*) FROM corvane.MyTable_RecycleBin_FollowUp), "
                "pg_catalog.pg_sequence_last_value(pg_catalog.pg_get_serial_sequence("
                "'corvane.mytable', '序号')::regclass), "
                "pg_catalog.pg_sequence_last_value(pg_catalog.pg_get_serial_sequence("
                "'corvane.mytable_followup', '序号')::regclass)"));
            Filling filling(server, file.get(), progress, sizes.text(0, 0).toLongLong());

            // One transaction for all rows, else every INSERT would be a transaction of its own.
            engine::exec(file.get(), QStringLiteral("BEGIN"));
            counts.customers = filling.copy(
                QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable ORDER BY 序号").arg(fields),
                QStringLiteral("MyTable"), QStringLiteral("序号, %1").arg(fields));
            counts.followUps = filling.copy(
                QStringLiteral("SELECT 序号, 客户序号, %1 FROM corvane.MyTable_FollowUp ORDER BY "
                               "序号")
                    .arg(kFollowUpColumns),
                QStringLiteral("MyTable_FollowUp"),
                QStringLiteral("序号, 客户序号, %1").arg(kFollowUpColumns));
            counts.binned = filling.copy(
                QStringLiteral(
                    "SELECT 回收序号, 序号, %1, 删除时间 FROM corvane.MyTable_RecycleBin "
                    "ORDER BY 回收序号")
                    .arg(fields),
                QStringLiteral("MyTable_RecycleBin"),
                QStringLiteral("回收序号, 序号, %1, 删除时间").arg(fields));
            // These rows count towards the progress total but not in the returned counts.
            filling.copy(
                QStringLiteral("SELECT 回收序号, 序号, 客户序号, %1 FROM "
                               "corvane.MyTable_RecycleBin_FollowUp ORDER BY 回收序号, 序号")
                    .arg(kFollowUpColumns),
                QStringLiteral("MyTable_RecycleBin_FollowUp"),
                QStringLiteral("回收序号, 序号, 客户序号, %1").arg(kFollowUpColumns));
            // A record restored from the bin keeps its 序号: new ones come
            // after every key the server gave.
            continueKeysAfter(file.get(), QStringLiteral("MyTable"), sizes.text(0, 1).toLongLong());
            continueKeysAfter(file.get(), QStringLiteral("MyTable_FollowUp"),
                              sizes.text(0, 2).toLongLong());
            engine::exec(file.get(), QStringLiteral("COMMIT"));
            // Ends the snapshot before the backup is written out, so the server need not hold it
            // during that time.
            snapshot.commit();
        }
        // Fills of fewer than 1000 rows have reported nothing so far.
        if (progress) progress->setPermille(kFillPermille);
        backup::copyDatabase(file.get(), target_, backupPassword.toUtf8(), progress,
                             backup::kBackupKdfIterations, kFillPermille);
    } catch (const Stopped&) {
        return std::nullopt;
    } catch (const StoreError& e) {
        // An interrupt counts as a stop only when the user did cancel; otherwise it is passed on
        // as an error.
        if (e.code() == SQLITE_INTERRUPT && progress && progress->cancelled()) return std::nullopt;
        throw;
    }
    return counts;
}

}  // namespace corvane::team
