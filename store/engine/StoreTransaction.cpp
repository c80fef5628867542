/*
 * Runs transactions and savepoints as SQL statements on either a Connection or a raw handle, with
 * one target object choosing between them. Constructors open the scope, commit() clears open_ only
 * after its statement returns, and the destructors undo what is still open. They ask the engine
 * first, because it may have ended the transaction itself.
 */
#include "StoreTransaction.h"

#include <sqlite3.h>

#include "Connection.h"
#include "EngineCalls.h"
#include "Error.h"

namespace corvane {

void TransactionTarget::run(const QString& sql) const {
    if (connection_)
        connection_->execSQL(sql);
    else
        engine::exec(db_, sql);
}

bool TransactionTarget::inTransaction() const {
    if (connection_ && !connection_->isOpen()) return false;
    // Autocommit is off exactly while a transaction is open, hence the negation.
    return !sqlite3_get_autocommit(connection_ ? connection_->handle() : db_);
}

StoreTransaction::StoreTransaction(Connection& connection, TransactionLock lock)
    : target_(connection) {
    begin(lock);
}

StoreTransaction::StoreTransaction(sqlite3* db, TransactionLock lock) : target_(db) { begin(lock); }

void StoreTransaction::begin(TransactionLock lock) {
    switch (lock) {
        case TransactionLock::Immediate:
            target_.run(QStringLiteral("BEGIN IMMEDIATE"));
            break;
        case TransactionLock::Deferred:
            target_.run(QStringLiteral("BEGIN"));
            break;
        case TransactionLock::Exclusive:
            target_.run(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
    }
}

StoreTransaction::~StoreTransaction() {
    if (!open_ || !target_.inTransaction()) return;
    try {
        target_.run(QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
        // Nothing more to undo: the engine ends the transaction either way.
    }
}

void StoreTransaction::commit() {
    target_.run(QStringLiteral("COMMIT"));
    // Reached only when COMMIT did not throw; after a failure open_ stays true, so the destructor
    // still rolls back.
    open_ = false;
}

StoreSavepoint::StoreSavepoint(Connection& connection, const QString& name)
    : target_(connection), name_(name) {
    target_.run(QStringLiteral("SAVEPOINT ") + name_);
}

StoreSavepoint::StoreSavepoint(sqlite3* db, const QString& name) : target_(db), name_(name) {
    target_.run(QStringLiteral("SAVEPOINT ") + name_);
}

StoreSavepoint::~StoreSavepoint() {
    // A full disk or an I/O error has the engine roll back the whole
    // transaction itself, savepoint included: then nothing is left to undo.
    if (!open_ || !target_.inTransaction()) return;
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE then removes
        // it, and ends the transaction if this savepoint began it.
        target_.run(QStringLiteral("ROLLBACK TO ") + name_);
        target_.run(QStringLiteral("RELEASE ") + name_);
    } catch (const Error&) {
    }
}

void StoreSavepoint::commit() {
    target_.run(QStringLiteral("RELEASE ") + name_);
    open_ = false;
}

void StoreSavepoint::rollback() {
    target_.run(QStringLiteral("ROLLBACK TO ") + name_);
    target_.run(QStringLiteral("RELEASE ") + name_);
    open_ = false;
}

}  // namespace corvane
