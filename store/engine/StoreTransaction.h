#pragma once

#include <QString>

struct sqlite3;

namespace corvane {

class Connection;

// How a transaction takes the file's lock when it begins.
enum class TransactionLock {
    Immediate,  // the write lock at once: no other writer gets in between
    Deferred,   // on the first read or write
    Exclusive,  // every lock at once, after waiting out the readers
};

// Where a transaction's statements run: a connection of the window (its
// checks and its busy pointer apply) or a raw handle of a worker thread.
class TransactionTarget {
public:
    explicit TransactionTarget(Connection& connection) : connection_(&connection) {}
    explicit TransactionTarget(sqlite3* db) : db_(db) {}

    void run(const QString& sql) const;
    // Whether the engine still has a transaction open (it rolls back the
    // whole one by itself on a full disk or an I/O error).
    bool inTransaction() const;

private:
    Connection* connection_ = nullptr;
    sqlite3* db_ = nullptr;
};

// One transaction: begun at once, rolled back when it goes out of scope
// without commit() — so a failure anywhere inside leaves the file as it was.
class StoreTransaction {
public:
    explicit StoreTransaction(Connection& connection,
                              TransactionLock lock = TransactionLock::Immediate);
    explicit StoreTransaction(sqlite3* db, TransactionLock lock = TransactionLock::Immediate);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void commit();

private:
    void begin(TransactionLock lock);

    TransactionTarget target_;
    bool open_ = true;
};

// A named savepoint: outside a transaction it begins one (deferred), inside
// a caller's it nests, so the caller's own transaction decides in the end.
// commit() keeps the work; rollback(), or going out of scope without either,
// undoes everything done since it began.
class StoreSavepoint {
public:
    StoreSavepoint(Connection& connection, const QString& name);
    StoreSavepoint(sqlite3* db, const QString& name);
    ~StoreSavepoint();
    StoreSavepoint(const StoreSavepoint&) = delete;
    StoreSavepoint& operator=(const StoreSavepoint&) = delete;

    void commit();
    void rollback();

private:
    TransactionTarget target_;
    QString name_;
    bool open_ = true;
};

}  // namespace corvane
