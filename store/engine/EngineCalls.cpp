/*
 * Wraps SQLite calls so that a failure leaves as a StoreError carrying the engine's message and
 * code. openKeyed yields a connection whose key has already been tried; exec, scalar, hasObject
 * and Stmt then work on that raw handle, which the caller must pass to close. A Stmt borrows the
 * handle, and is bound, stepped until false, then reset before it is bound again.
 */
#include "EngineCalls.h"

#include <sqlite3.h>

#include "Error.h"

namespace corvane::engine {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
    throw StoreError(
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)), code);
}

}  // namespace

sqlite3* openKeyed(const QString& path, const QByteArray& key, bool readOnly, int kdfIterations,
                   IfMissing missing) {
    // SQLite usually hands back a handle even when the open fails, so the failure branch below has
    // to close it too.
    sqlite3* db = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!readOnly && missing == IfMissing::Create) flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_PRIVATECACHE;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // Codes stay primary, so a thrown code compares directly with constants such as SQLITE_BUSY.
    if (rc == SQLITE_OK) sqlite3_extended_result_codes(db, 0);
    // An empty key opens a plain file (only tests make those).
    if (rc == SQLITE_OK && !key.isEmpty()) {
        rc = sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
        // The rounds must be set before the first read derives the key.
        if (rc == SQLITE_OK && kdfIterations > 0) {
            const QByteArray rounds = "PRAGMA kdf_iter = " + QByteArray::number(kdfIterations);
            rc = sqlite3_exec(db, rounds.constData(), nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    }
    // In this mode the lock taken by the read that follows is kept until the connection closes,
    // not just until that statement ends.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    // Opening and keying do not read the file, so a wrong key first shows here, as SQLITE_NOTADB.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied first because its text belongs to the handle being closed.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw StoreError(message, rc);
    }
    return db;
}

void close(sqlite3* db) { sqlite3_close_v2(db); }

void exec(sqlite3* db, const QString& sql) {
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

Stmt::Stmt(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // A throwing constructor never reaches the destructor, so the statement is released here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db, rc);
    }
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

void Stmt::bindText(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone before the statement runs.
    const int rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(db_, rc);
}

void Stmt::bindInt64(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) fail(db_, rc);
}

bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Read before the reset, which may replace the connection's error text.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    throw StoreError(message, rc);
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    // A plain reset keeps the old values; after this, a marker left unbound reads as NULL.
    sqlite3_clear_bindings(stmt_);
}

QString Stmt::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column gives a null QString, and the explicit byte count keeps text with embedded
    // zeros whole.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Stmt::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

QString scalar(sqlite3* db, const QString& sql) {
    Stmt stmt(db, sql);
    return stmt.step() ? stmt.text(0) : QString();
}

bool hasObject(sqlite3* db, const QString& type, const QString& name) {
    Stmt select(db, kHasObject);
    select.bindText(1, type);
    select.bindText(2, name);
    return select.step();
}

}  // namespace corvane::engine
