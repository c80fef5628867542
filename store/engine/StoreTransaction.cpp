#include "StoreTransaction.h"

#include "Connection.h"
#include "Error.h"

namespace corvane {

StoreTransaction::StoreTransaction(Connection& connection) : connection_(connection) {
    connection_.execSQL(QStringLiteral("BEGIN IMMEDIATE"));
}

StoreTransaction::~StoreTransaction() {
    if (!open_) return;
    try {
        connection_.execSQL(QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
        // The engine already rolled back (a failed COMMIT or an I/O error).
    }
}

void StoreTransaction::commit() {
    connection_.execSQL(QStringLiteral("COMMIT"));
    open_ = false;
}

}  // namespace corvane
