#pragma once

#include <QString>

struct sqlite3;

namespace corvane {

class Connection;
class WorkProgress;

// 删除选中信息: the record of the given key (the listed record's 序号 as text)
// goes into the recycle bin, then the delete statement runs with the key
// appended; both in one transaction. An empty or unknown key fails or deletes
// nothing, as the statement alone would.
void deleteCustomer(Connection& connection, const QString& keyText);

// 删除数据库所有信息: every record goes into the recycle bin, then the delete
// statement runs; one transaction, so a kill or a failure leaves every record
// in place. Around the statement the customer table's secondary indexes are
// dropped and rebuilt: deleting a million rows while keeping four indexes
// rewrites their pages over and over. Runs on the given engine handle, so that
// it can work on a connection of its own on a worker thread; `progress`, when
// given, follows the work and can stop it (nothing is then changed).
void deleteAllCustomers(sqlite3* db, WorkProgress* progress = nullptr);

}  // namespace corvane
