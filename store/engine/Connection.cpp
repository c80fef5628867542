#include "Connection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QMutex>
#include <QSet>

#include "BackgroundTurn.h"
#include "EngineCalls.h"
#include "EngineFailure.h"
#include "Error.h"
#include "OwnerOnlyFile.h"
#include "SearchIndex.h"
#include "TextRules.h"

namespace corvane {

namespace {

QString engineMessage(sqlite3* db, int code) {
    if (db) return engineFailureText(code, QString::fromUtf8(sqlite3_errmsg(db)));
    return engineFailureText(code, QString::fromUtf8(sqlite3_errstr(code)));
}

// Options applied after the key on every open. FULL synchronisation keeps the
// file whole across a power cut; exclusive locking keeps other processes out.
// Under exclusive locking the engine keeps the journal after each transaction
// with its header cleared; the size limit truncates it to nothing, so a
// failed mass change does not leave its whole journal on a full disk.
const char* const kOpenPragmas[] = {
    "PRAGMA cipher_page_size = 4096",  "PRAGMA cache_size = 10000",
    "PRAGMA locking_mode = EXCLUSIVE", "PRAGMA synchronous = FULL",
    "PRAGMA journal_mode = DELETE",    "PRAGMA journal_size_limit = 0",
    "PRAGMA foreign_keys = ON",
};

Connection::StatementObserver statementObserver = nullptr;

// A statement that finds the shared cache locked by a background turn runs
// again once the turn ends; this many times at most, should the worker keep
// taking turns while something else holds the lock.
constexpr int kLockedRetries = 50;

// Files that a connection of this process has opened. One of them missing
// later was removed behind our back: it is never created anew empty, which
// would turn the next start into a silent first start.
QMutex openedFilesMutex;
QSet<QString>& openedFiles() {
    static QSet<QString> files;
    return files;
}

QString absolutePathOf(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString removedFileMessage(const QString& file) {
    return QStringLiteral(
               "数据库文件 %1 已被删除、移走或替换，修改没有保存。"
               "窗口中的内容保持不变；请退出程序，把原来的数据库文件放回原处后再启动")
        .arg(QDir::toNativeSeparators(file));
}

}  // namespace

void Connection::setStatementObserver(StatementObserver observer) { statementObserver = observer; }

Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString& connectionString) {
    close();
    params_.clear();
    // "Name=Value" pairs separated by ";". The database path is taken whole,
    // so a folder whose name holds a ";" still works.
    QString rest = connectionString;
    while (!rest.isEmpty()) {
        qsizetype lead = 0;
        while (lead < rest.size() && rest.at(lead).isSpace()) ++lead;
        const QString head = rest.mid(lead);
        if (head.startsWith(QLatin1String("Database="), Qt::CaseInsensitive)) {
            params_.append(head);
            break;
        }
        const qsizetype sep = rest.indexOf(QLatin1Char(';'));
        const QString item = (sep < 0 ? rest : rest.left(sep)).trimmed();
        if (!item.isEmpty()) params_.append(item);
        if (sep < 0) break;
        rest = rest.mid(sep + 1);
    }
}

void Connection::addParam(const QString& nameValue) { params_.append(nameValue); }

QString Connection::param(const QString& name) const {
    for (const QString& p : params_) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return p.mid(eq + 1);
    }
    return QString();
}

void Connection::open() {
    if (db_) return;
    const QByteArray path = databaseFile().toUtf8();
    if (path.isEmpty()) throw StoreError(QStringLiteral("%1: no database file is set").arg(name_));

    const QString absolute = absolutePathOf(databaseFile());
    struct stat before {};
    const bool exists = ::stat(path.constData(), &before) == 0;
    bool openedBefore = false;
    {
        QMutexLocker lock(&openedFilesMutex);
        openedBefore = openedFiles().contains(absolute);
    }
    if (!exists && openedBefore) throw StoreError(removedFileMessage(absolute));
    if (!exists && openMode_ == OpenMode::ExistingOnly)
        throw StoreError(
            QStringLiteral("数据库文件 %1 不存在").arg(QDir::toNativeSeparators(absolute)),
            SQLITE_CANTOPEN);
    // A new file is created for its owner alone before the engine sees it, so
    // the database and its journal (which takes the database file's mode) are
    // never readable by others. Should that fail, the open below says why.
    if (!exists) engine::createOwnerOnly(databaseFile());

    sqlite3* db = nullptr;
    // Never SQLITE_OPEN_CREATE: the file exists by now, and one that vanished
    // in between must not come back empty.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_SHAREDCACHE;
    int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db, rc);
        sqlite3_close(db);
        throw StoreError(message, rc);
    }
    sqlite3_extended_result_codes(db, 0);
    // The search index's triggers call our functions on every change.
    rc = search::registerFunctions(db);

    // The key goes first: nothing may read the file before it.
    const QByteArray key = param(QStringLiteral("Password")).toUtf8();
    if (rc == SQLITE_OK) rc = sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (rc == SQLITE_OK) {
        for (const char* pragma : kOpenPragmas) {
            rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) break;
        }
    }
    // The key is only tried by the first read: a wrong key or a file that is
    // no database fails here, with the engine's own message.
    // A background turn changing the schema meanwhile locks it for a moment.
    for (int retry = 0; rc == SQLITE_OK; ++retry) {
        const quint64 turns = engine::turnsBegun();
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_LOCKED || retry == kLockedRetries || !engine::waitForTurnToEnd(turns))
            break;
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db, rc);
        sqlite3_close(db);
        throw StoreError(message, rc);
    }
    struct stat opened {};
    if (::stat(path.constData(), &opened) != 0) {
        sqlite3_close(db);
        throw StoreError(removedFileMessage(absolute));
    }
    openedDevice_ = quint64(opened.st_dev);
    openedInode_ = quint64(opened.st_ino);
    {
        QMutexLocker lock(&openedFilesMutex);
        openedFiles().insert(absolute);
    }
    db_ = db;
}

void Connection::checkBeforeStatement(sqlite3_stmt* statement) {
    if (!db_) return;
    const bool writes = !sqlite3_stmt_readonly(statement);
    if (sqlite3_get_autocommit(db_)) {
        checkedInTransaction_ = false;
        if (writes) requireSameFile();
        return;
    }
    if (writes) {
        if (!checkedInTransaction_) requireSameFile();
        checkedInTransaction_ = true;
        return;
    }
    const QString sql = QString::fromUtf8(sqlite3_sql(statement)).trimmed();
    if (sql.startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive) ||
        sql.startsWith(QLatin1String("END"), Qt::CaseInsensitive))
        requireSameFile();
}

void Connection::requireSameFile() const {
    if (!db_) return;
    const QByteArray path = databaseFile().toUtf8();
    struct stat now {};
    if (::stat(path.constData(), &now) != 0 || quint64(now.st_dev) != openedDevice_ ||
        quint64(now.st_ino) != openedInode_)
        throw StoreError(removedFileMessage(absolutePathOf(databaseFile())));
}

void Connection::close() {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3* Connection::handle() {
    open();
    return db_;
}

int Connection::totalChanges() const { return db_ ? sqlite3_total_changes(db_) : 0; }

qint64 Connection::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

void Connection::fail(int code) const { throw StoreError(engineMessage(db_, code), code); }

sqlite3_stmt* Connection::prepare(const QString& sql) {
    if (statementObserver && observed_) statementObserver();
    open();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    // A background turn that changes the schema locks it for a moment.
    for (int retry = 0;; ++retry) {
        const quint64 turns = engine::turnsBegun();
        rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt,
                                nullptr);
        if (rc != SQLITE_LOCKED || retry == kLockedRetries || !engine::waitForTurnToEnd(turns))
            break;
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    if (!stmt) throw StoreError(QStringLiteral("%1: empty statement").arg(name_));
    return stmt;
}

int Connection::execSQL(const QString& sql, const QStringList& values) {
    Statement statement(*this, sql);
    statement.bindTexts(values);
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

bool Connection::hasObject(const QString& type, const QString& name) {
    return execSQLScalar(engine::kHasObject, {type, name}).has_value();
}

std::optional<QString> Connection::execSQLScalar(const QString& sql, const QStringList& values) {
    Statement statement(*this, sql);
    statement.bindTexts(values);
    if (!statement.step() || statement.columnCount() == 0 || statement.isNull(0))
        return std::nullopt;
    return statement.text(0);
}

Statement::Statement(Connection& connection, const QString& sql)
    : connection_(connection), stmt_(connection.prepare(sql)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail(int code) const {
    throw StoreError(engineMessage(sqlite3_db_handle(stmt_), code), code);
}

void Statement::bindTexts(const QStringList& values) {
    const int markers = sqlite3_bind_parameter_count(stmt_);
    const int count = std::min<int>(markers, static_cast<int>(values.size()));
    for (int i = 0; i < count; ++i) {
        const QByteArray utf8 = trimTrailingControl(values.at(i)).toUtf8();
        const int rc = sqlite3_bind_text(stmt_, i + 1, utf8.constData(),
                                         static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) fail(rc);
    }
}

void Statement::bindInt64(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) fail(rc);
}

bool Statement::step() {
    // Checked as it starts (not per row).
    const bool starting = !sqlite3_stmt_busy(stmt_);
    if (starting) connection_.checkBeforeStatement(stmt_);
    quint64 turns = engine::turnsBegun();
    int rc = sqlite3_step(stmt_);
    // Locks are taken as a statement starts: one that found the cache locked
    // by a background turn has done nothing yet and runs again after it.
    for (int retry = 0; starting && rc == SQLITE_LOCKED && retry < kLockedRetries &&
                        engine::waitForTurnToEnd(turns);
         ++retry) {
        sqlite3_reset(stmt_);
        turns = engine::turnsBegun();
        rc = sqlite3_step(stmt_);
    }
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is read before the reset, which clears it.
    const QString message = engineMessage(sqlite3_db_handle(stmt_), rc);
    sqlite3_reset(stmt_);
    throw StoreError(message, rc);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data) return QString();
    const int bytes = sqlite3_column_bytes(stmt_, column);
    return trimTrailingControl(QString::fromUtf8(data, bytes));
}

qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

}  // namespace corvane
