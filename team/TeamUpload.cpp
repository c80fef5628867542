/*
 * Copies the customers, follow-ups and recycle bin of an SQLite file into the PostgreSQL tables.
 * copyToTeam holds a read transaction on the file and a transaction on the server, counts what
 * will go, readies the server's tables and drops their secondary indexes. Upload then streams one
 * table after another: FileRows reads a row, it is turned into COPY text, and CopyIn sends it in
 * pieces. At the end the indexes are made again and the key sequences set, and only then is the
 * work committed. Leaving earlier, by a stop or an exception, skips that commit.
 */
#include "TeamUpload.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <utility>

#include "Connection.h"
#include "EngineCalls.h"
#include "Error.h"
#include "TeamConnection.h"
#include "TeamCopyText.h"
#include "TeamCustomer.h"
#include "TeamError.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// Rows go to the server in pieces of about this size.
constexpr qsizetype kChunkBytes = 256 * 1024;
// Counted over all tables together, not per table.
constexpr qint64 kProgressEvery = 1000;

// The type is asked first, because reading the value as text may convert it and SQLite then no
// longer defines the type. The length is asked after the text, so that it is the UTF-8 length.
// NULL and the empty text stay different on the server.
void appendColumn(QByteArray& out, sqlite3_stmt* row, int column) {
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return appendCopyNull(out);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    appendCopyValue(out, text, sqlite3_column_bytes(row, column));
}

// The key sequences at the end of copyToTeam rely on a NULL, as max() gives for an empty table,
// coming out as 0.
qint64 countOf(sqlite3* file, const QString& sql) { return engine::scalar(file, sql).toLongLong(); }

bool hasTable(sqlite3* file, const QString& name) {
    return engine::hasObject(file, QStringLiteral("table"), name);
}

// A statement on the file read row by row, with the raw values COPY needs.
class FileRows {
public:
    // When preparing fails, the constructor throws and the destructor does not run; nothing leaks,
    // as SQLite leaves the statement null on an error.
    FileRows(sqlite3* file, const QString& sql) : file_(file) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(file, text.constData(), int(text.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            fail();
    }
    ~FileRows() { sqlite3_finalize(stmt_); }
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;

    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        // Any other result, a busy or damaged file for instance, must not pass for the end of the
        // rows, or a table would arrive cut short without notice.
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    sqlite3_stmt* raw() const { return stmt_; }
    int columnCount() const { return sqlite3_column_count(stmt_); }

private:
    // SQLite keeps only the latest error of a connection, so the message is fetched before another
    // call on the file can replace it.
    [[noreturn]] void fail() const {
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(file_)), sqlite3_errcode(file_));
    }
    sqlite3* file_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The file is read in one read transaction (rolled back: nothing is written
// to it): a consistent picture.
class FileReading {
public:
    explicit FileReading(sqlite3* file) : file_(file) {
        engine::exec(file_, QStringLiteral("BEGIN"));
        // A deferred BEGIN takes its snapshot at the first read.
        engine::scalar(file_, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    ~FileReading() {
        // SQLite may have ended the transaction itself after a serious error; autocommit is then
        // on again and a ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(file_))
            sqlite3_exec(file_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    FileReading(const FileReading&) = delete;
    FileReading& operator=(const FileReading&) = delete;

private:
    sqlite3* file_;
};

// A COPY under way: cancelled unless finished, so that the transaction
// around it can roll back.
class CopyIn {
public:
    // From here until endCopy or cancelCopy the connection is in COPY mode and takes no other
    // statement, so a CopyIn has to be gone before the next one starts.
    CopyIn(TeamConnection& server, const QString& sql) : server_(server) { server_.beginCopy(sql); }
    ~CopyIn() {
        if (open_) server_.cancelCopy();
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    QByteArray rows;
    // Called between rows, so a piece ends with a whole row and may exceed 262144 bytes by part of
    // the last one.
    void flushIfFull() {
        if (rows.size() >= kChunkBytes) flush();
    }
    // The order matters: if the flush throws, open_ is still true and the destructor cancels the
    // COPY. It is cleared before endCopy, so an error reported there is not followed by a cancel.
    void finish() {
        flush();
        open_ = false;
        server_.endCopy();
    }

private:
    void flush() {
        if (!rows.isEmpty()) server_.putCopyData(rows);
        rows.clear();
    }
    TeamConnection& server_;
    bool open_ = true;
};

// Carries the progress across the tables: done_ runs on from one copy to the next, and total_ has
// to be set before the first. The progress function is held by reference and must outlive the
// object.
class Upload {
public:
    Upload(sqlite3* file, TeamConnection& server, const UploadProgress& progress)
        : file_(file), server_(server), progress_(progress) {}

    // False when the progress stopped it.
    bool copy(const QString& fileSql, const QString& table, const QString& columns,
              bool withSearchColumns, qint64& copied) {
        // COPY matches values to columns by position, so the file's statement must give its
        // columns in the order of this list. Leaving the method early, by a stop or an exception,
        // destroys this object unfinished and so cancels the COPY.
        CopyIn copy(server_, QStringLiteral("COPY corvane.%1(%2) FROM STDIN").arg(table, columns));
        FileRows read(file_, fileSql);
        sqlite3_stmt* row = read.raw();
        while (read.step()) {
            const int columnCount = read.columnCount();
            for (int column = 0; column < columnCount; ++column) {
                if (column) copy.rows += '\t';
                appendColumn(copy.rows, row, column);
            }
            // These three values come last in the row, as the search and sort columns come last in
            // the column list.
            if (withSearchColumns) appendSearchColumns(copy.rows, read);
            copy.rows += '\n';
            copy.flushIfFull();
            ++copied;
            // With 1500 customers and 800 follow-ups, progress is called at the 1000th customer
            // and at the 500th follow-up, where done_ reaches 2000.
            if (++done_ % kProgressEvery == 0 && progress_ && !progress_(done_, total_))
                return false;
        }
        copy.finish();
        return true;
    }

    qint64 total_ = 0;

private:
    // The customer's fields follow its 序号 in the file's statement.
    static void appendSearchColumns(QByteArray& out, const FileRows& read) {
        // Starts at 1 to leave out 序号; searchValuesOf gets the fields in the order of
        // customerFieldNames.
        QStringList fields;
        for (int column = 1; column < read.columnCount(); ++column)
            fields << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(read.raw(), column)),
                sqlite3_column_bytes(read.raw(), column));
        const TeamSearchValues values = searchValuesOf(fields);
        out += '\t';
        if (values.terms.isNull()) {
            appendCopyNull(out);
        } else {
            const QByteArray terms = values.terms.toByteArray();
            appendCopyValue(out, terms.constData(), terms.size());
        }
        // Same order as 客户名称排序, 联系人排序 in the column list; swapping them would store each key under
        // the other column.
        for (const QByteArray& key : {values.nameSortKey, values.contactSortKey}) {
            out += '\t';
            appendCopyValue(out, key.constData(), key.size());
        }
    }

    sqlite3* file_;
    TeamConnection& server_;
    const UploadProgress& progress_;
    qint64 done_ = 0;
};

const QString kFollowUpColumns = QStringLiteral("跟进时间, 方式, 内容, 下次跟进");

// The server's tables the copy fills, children after their parents.
const QString kServerTables = QStringLiteral(
    "corvane.MyTable, corvane.MyTable_FollowUp, corvane.MyTable_RecycleBin, "
    "corvane.MyTable_RecycleBin_FollowUp");

// Keeping the search index (GIN) and the sort keys' indexes up to date row by
// row made most of a large copy's time: they are dropped inside the copy's
// transaction and made again from the copied rows at its end, each in one
// sorted pass. Only the table's owners (the administrators) may do so; the
// copy is theirs anyway. Returns the definitions to make again.
QStringList dropSecondaryIndexes(TeamConnection& server) {
    // Indexes behind a primary key, a uniqueness rule or another constraint stay, so those rules
    // hold during the copy, and PostgreSQL would not drop a constraint's index by DROP INDEX
    // anyway. Table names are in lower case because PostgreSQL folds unquoted names: MyTable is
    // kept as mytable.
    const TeamResult found = server.exec(QStringLiteral(
        "SELECT i.indexrelid::regclass::text, pg_catalog.pg_get_indexdef(i.indexrelid) FROM "
        "pg_catalog.pg_index i JOIN pg_catalog.pg_class t ON t.oid = i.indrelid JOIN "
        "pg_catalog.pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = 'corvane' AND "
        "t.relname IN ('mytable', 'mytable_followup', 'mytable_recyclebin', "
        "'mytable_recyclebin_followup') AND NOT i.indisprimary AND NOT i.indisunique AND NOT "
        "EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c WHERE c.conindid = i.indexrelid)"));
    QStringList definitions;
    for (int row = 0; row < found.rowCount(); ++row) {
        // The definitions were read by the query above, before the first drop; afterwards the
        // server could no longer give them. The regclass text is already quoted and qualified
        // where needed, so it can stand in the statement as it is.
        server.exec(QStringLiteral("DROP INDEX %1").arg(found.text(row, 0)));
        definitions << found.text(row, 1);
    }
    return definitions;
}

}  // namespace

std::optional<UploadCounts> copyToTeam(sqlite3* file, TeamConnection& server,
                                       ServerTables serverTables, const UploadProgress& progress) {
    const QString fields = customerFieldNames().join(QStringLiteral(", "));
    const bool hasFollowUps = hasTable(file, QStringLiteral("MyTable_FollowUp"));
    const bool hasBin = hasTable(file, QStringLiteral("MyTable_RecycleBin"));
    const bool hasBinFollowUps = hasTable(file, QStringLiteral("MyTable_RecycleBin_FollowUp"));

    // Opened before the first count, so the totals and the rows copied later come from the same
    // state of the file, even if another program writes to it meanwhile.
    FileReading reading(file);

    // Used for both the count and the copy, so the two cannot disagree about which follow-ups go
    // along.
    const QString followUpsOfCustomers =
        QStringLiteral("FROM MyTable_FollowUp WHERE 客户序号 IN (SELECT 序号 FROM MyTable)");
    const QString binFollowUpsOfBinned = QStringLiteral(
        "FROM MyTable_RecycleBin_FollowUp WHERE 回收序号 IN (SELECT 回收序号 FROM "
        "MyTable_RecycleBin)");
    UploadCounts counts;
    Upload upload(file, server, progress);
    upload.total_ = countOf(file, QStringLiteral("SELECT count(*) FROM MyTable"));
    if (hasFollowUps) {
        const qint64 all = countOf(file, QStringLiteral("SELECT count(*) FROM MyTable_FollowUp"));
        const qint64 kept =
            countOf(file, QStringLiteral("SELECT count(*) ") + followUpsOfCustomers);
        // Of 10 follow-ups with 8 whose customer exists, 2 are reported as orphaned and 8 join the
        // total. The bin's orphans are added to the same figure below.
        counts.orphanedFollowUps += all - kept;
        upload.total_ += kept;
    }
    if (hasBin)
        upload.total_ += countOf(file, QStringLiteral("SELECT count(*) FROM MyTable_RecycleBin"));
    if (hasBinFollowUps) {
        const qint64 all =
            countOf(file, QStringLiteral("SELECT count(*) FROM MyTable_RecycleBin_FollowUp"));
        const qint64 kept =
            countOf(file, QStringLiteral("SELECT count(*) ") + binFollowUpsOfBinned);
        counts.orphanedFollowUps += all - kept;
        upload.total_ += kept;
    }

    // Declared after the file's transaction and so ended before it. Each return of nullopt below
    // leaves it uncommitted.
    TeamTransaction transaction(server);
    if (serverTables == ServerTables::MustBeEmpty) {
        // Nobody adds a customer meanwhile: the keys are the file's.
        server.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(kServerTables));
        // Asked only once the lock is held: otherwise another user could add a customer between
        // the check and the copy. The lock keeps writers out but lets others go on reading.
        if (server.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM corvane.MyTable) OR EXISTS("
                                         "SELECT 1 FROM corvane.MyTable_FollowUp) OR EXISTS(SELECT "
                                         "1 FROM corvane.MyTable_RecycleBin)")) ==
            QStringLiteral("t"))
            throw TeamError(TeamError::Kind::Statement,
                            QStringLiteral("团队服务器上已经有客户资料：只能上传到空的团队数据库，"
                                           "什么也没有上传。"));
    } else {
        // Everything goes at once; the statement trigger tells every window.
        server.exec(QStringLiteral("TRUNCATE %1").arg(kServerTables));
    }
    // The indexes are made again from the copied rows: more memory makes
    // each one sort in fewer passes.
    server.exec(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
    const QStringList indexes = dropSecondaryIndexes(server);

    // Customers go first, as the follow-ups refer to them by 客户序号. Only this table gets the search
    // and sort columns.
    if (!upload.copy(QStringLiteral("SELECT 序号, %1 FROM MyTable ORDER BY 序号").arg(fields),
                     QStringLiteral("MyTable"),
                     QStringLiteral("序号, %1, 检索词, 客户名称排序, 联系人排序").arg(fields), true,
                     counts.customers))
        return std::nullopt;
    if (hasFollowUps && !upload.copy(QStringLiteral("SELECT 序号, 客户序号, %1 %2 ORDER BY 序号")
                                         .arg(kFollowUpColumns, followUpsOfCustomers),
                                     QStringLiteral("MyTable_FollowUp"),
                                     QStringLiteral("序号, 客户序号, %1").arg(kFollowUpColumns),
                                     false, counts.followUps))
        return std::nullopt;
    // 序号 here is the key the customer had before removal; the bin's own key is 回收序号.
    if (hasBin &&
        !upload.copy(
            QStringLiteral("SELECT 回收序号, 序号, %1, 删除时间 FROM MyTable_RecycleBin ORDER BY "
                           "回收序号")
                .arg(fields),
            QStringLiteral("MyTable_RecycleBin"),
            QStringLiteral("回收序号, 序号, %1, 删除时间").arg(fields), false, counts.binned))
        return std::nullopt;
    if (hasBinFollowUps &&
        !upload.copy(
            QStringLiteral("SELECT 回收序号, 序号, 客户序号, %1 %2 ORDER BY 回收序号, 序号")
                .arg(kFollowUpColumns, binFollowUpsOfBinned),
            QStringLiteral("MyTable_RecycleBin_FollowUp"),
            QStringLiteral("回收序号, 序号, 客户序号, %1").arg(kFollowUpColumns), false,
            counts.binnedFollowUps))
        return std::nullopt;

    // Making an index can take long and reports nothing meanwhile, so the user gets a chance to
    // stop before each one. All rows are sent by now, hence done equals total.
    for (const QString& index : indexes) {
        if (progress && !progress(upload.total_, upload.total_)) return std::nullopt;
        server.exec(index);
    }
    // The tables were just filled, so the planner's statistics are renewed. ANALYZE, unlike
    // VACUUM, may run inside a transaction.
    server.exec(QStringLiteral("ANALYZE %1").arg(kServerTables));

    // New records continue after every key the file ever gave, so that a
    // record restored from the bin keeps its 序号. With nothing to continue
    // after, they start again at 1.
    qint64 lastCustomer = countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable"));
    // SQLite has this table only when some table uses AUTOINCREMENT, and it remembers the highest
    // key even after its record is deleted. With a highest 序号 of 40 in the list, 57 remembered and
    // 55 in the bin, 57 counts and the next customer gets 58.
    if (hasTable(file, QStringLiteral("sqlite_sequence")))
        lastCustomer = std::max(
            lastCustomer,
            countOf(file,
                    QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'MyTable'")));
    if (hasBin)
        lastCustomer =
            std::max(lastCustomer,
                     countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable_RecycleBin")));
    qint64 lastFollowUp =
        hasFollowUps ? countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable_FollowUp")) : 0;
    if (hasFollowUps && hasTable(file, QStringLiteral("sqlite_sequence")))
        lastFollowUp = std::max(
            lastFollowUp, countOf(file, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE "
                                                       "name = 'MyTable_FollowUp'")));
    // The last argument of setval tells whether the value was already used. After 57 it is true
    // and the next key is 58; after 0 the call becomes 1 with false and the next key is 1. The max
    // is needed because a sequence starting at 1 refuses 0.
    const auto continueAfter = [&server](const QString& table, const QString& column, qint64 last) {
        server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), $3, $4)"),
                    {table, column, std::max<qint64>(last, 1), last > 0});
    };
    continueAfter(QStringLiteral("corvane.mytable"), QStringLiteral("序号"), lastCustomer);
    continueAfter(QStringLiteral("corvane.mytable_followup"), QStringLiteral("序号"), lastFollowUp);
    // The bin numbers its entries apart from the customers, so its sequence follows 回收序号.
    continueAfter(
        QStringLiteral("corvane.mytable_recyclebin"), QStringLiteral("回收序号"),
        hasBin ? countOf(file, QStringLiteral("SELECT max(回收序号) FROM MyTable_RecycleBin")) : 0);
    transaction.commit();
    return counts;
}

std::optional<UploadCounts> uploadToTeam(Connection& file, TeamConnection& server,
                                         const UploadProgress& progress) {
    return copyToTeam(file.handle(), server, ServerTables::MustBeEmpty, progress);
}

}  // namespace corvane::team
