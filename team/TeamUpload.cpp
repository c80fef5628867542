#include "TeamUpload.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>

#include "Connection.h"
#include "StoreTransaction.h"
#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "TeamError.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// Rows go to the server in pieces of about this size.
constexpr qsizetype kChunkBytes = 256 * 1024;
constexpr qint64 kProgressEvery = 1000;

// One value in COPY's text form.
void appendValue(QByteArray& out, const char* text, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

void appendNull(QByteArray& out) { out += "\\N"; }

void appendColumn(QByteArray& out, sqlite3_stmt* row, int column) {
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return appendNull(out);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    appendValue(out, text, sqlite3_column_bytes(row, column));
}

qint64 countOf(Connection& file, const QString& sql) {
    return file.execSQLScalar(sql).value_or(QString()).toLongLong();
}

// A COPY under way: cancelled unless finished, so that the transaction
// around it can roll back.
class CopyIn {
public:
    CopyIn(TeamConnection& server, const QString& sql) : server_(server) { server_.beginCopy(sql); }
    ~CopyIn() {
        if (open_) server_.cancelCopy();
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    QByteArray rows;
    void flushIfFull() {
        if (rows.size() >= kChunkBytes) flush();
    }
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

class Upload {
public:
    Upload(Connection& file, TeamConnection& server, const UploadProgress& progress)
        : file_(file), server_(server), progress_(progress) {}

    // False when the progress stopped it.
    bool copy(const QString& fileSql, const QString& table, const QString& columns,
              bool withSearchColumns, qint64& copied) {
        CopyIn copy(server_, QStringLiteral("COPY corvane.%1(%2) FROM STDIN").arg(table, columns));
        Statement read(file_, fileSql);
        sqlite3_stmt* row = read.raw();
        while (read.step()) {
            const int columnCount = read.columnCount();
            for (int column = 0; column < columnCount; ++column) {
                if (column) copy.rows += '\t';
                appendColumn(copy.rows, row, column);
            }
            if (withSearchColumns) appendSearchColumns(copy.rows, read);
            copy.rows += '\n';
            copy.flushIfFull();
            ++copied;
            if (++done_ % kProgressEvery == 0 && progress_ && !progress_(done_, total_))
                return false;
        }
        copy.finish();
        return true;
    }

    qint64 total_ = 0;

private:
    // The customer's fields follow its 序号 in the file's statement.
    static void appendSearchColumns(QByteArray& out, const Statement& read) {
        QStringList fields;
        for (int column = 1; column < read.columnCount(); ++column)
            fields << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(read.raw(), column)),
                sqlite3_column_bytes(read.raw(), column));
        const TeamSearchValues values = searchValuesOf(fields);
        out += '\t';
        if (values.terms.isNull()) {
            appendNull(out);
        } else {
            const QByteArray terms = values.terms.toByteArray();
            appendValue(out, terms.constData(), int(terms.size()));
        }
        for (const QByteArray& key : {values.nameSortKey, values.contactSortKey}) {
            out += '\t';
            appendValue(out, key.constData(), int(key.size()));
        }
    }

    Connection& file_;
    TeamConnection& server_;
    const UploadProgress& progress_;
    qint64 done_ = 0;
};

const QString kFollowUpColumns = QStringLiteral("跟进时间, 方式, 内容, 下次跟进");

}  // namespace

std::optional<UploadCounts> uploadToTeam(Connection& file, TeamConnection& server,
                                         const UploadProgress& progress) {
    const QString fields = customerFieldNames().join(QStringLiteral(", "));
    const bool hasFollowUps = file.hasTable(QStringLiteral("MyTable_FollowUp"));
    const bool hasBin = file.hasTable(QStringLiteral("MyTable_RecycleBin"));
    const bool hasBinFollowUps = file.hasTable(QStringLiteral("MyTable_RecycleBin_FollowUp"));

    // The file is read in one read transaction (rolled back: nothing is
    // written to it): a consistent picture.
    StoreTransaction reading(file, TransactionLock::Deferred);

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

    TeamTransaction transaction(server);
    // Nobody adds a customer meanwhile: the keys are the file's.
    server.exec(
        QStringLiteral("LOCK TABLE corvane.MyTable, corvane.MyTable_FollowUp, "
                       "corvane.MyTable_RecycleBin IN SHARE ROW EXCLUSIVE MODE"));
    if (server.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM corvane.MyTable) OR EXISTS("
                                     "SELECT 1 FROM corvane.MyTable_FollowUp) OR EXISTS(SELECT 1 "
                                     "FROM corvane.MyTable_RecycleBin)")) == QStringLiteral("t"))
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("团队服务器上已经有客户资料：只能上传到空的团队数据库，"
                                       "什么也没有上传。"));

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

    // New records continue after every key the file ever gave, so that a
    // record restored from the bin keeps its 序号.
    qint64 lastCustomer = countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable"));
    if (file.hasTable(QStringLiteral("sqlite_sequence")))
        lastCustomer = std::max(
            lastCustomer,
            countOf(file,
                    QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'MyTable'")));
    if (hasBin)
        lastCustomer =
            std::max(lastCustomer,
                     countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable_RecycleBin")));
    const auto continueAfter = [&server](const QString& table, const QString& column, qint64 last) {
        if (last <= 0) return;
        server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), $3)"),
                    {table, column, last});
    };
    continueAfter(QStringLiteral("corvane.mytable"), QStringLiteral("序号"), lastCustomer);
    if (hasFollowUps)
        continueAfter(QStringLiteral("corvane.mytable_followup"), QStringLiteral("序号"),
                      countOf(file, QStringLiteral("SELECT max(序号) FROM MyTable_FollowUp")));
    if (hasBin)
        continueAfter(
            QStringLiteral("corvane.mytable_recyclebin"), QStringLiteral("回收序号"),
            countOf(file, QStringLiteral("SELECT max(回收序号) FROM MyTable_RecycleBin")));
    transaction.commit();
    return counts;
}

}  // namespace corvane::team
