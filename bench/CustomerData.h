#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

namespace bench {

// The eleven texts of customer record number `i` (0-based), in the table's
// column order, the same on every run: Chinese and ASCII names, telephone
// numbers and e-mail addresses, the three statuses and a few other types,
// remarks of varied length.
QStringList customerRecord(qint64 i);

// Creates the customer and administrator tables through the connection (which
// creates the file) and inserts `count` records in one transaction. No indexes.
void createCustomers(Connection& connection, qint64 count);

// Completes the file as the program keeps it, for the whole-file operations
// (compaction, backup, restore): every customer index, the search index, the
// recycle bin and the follow-ups. What exists already is kept; building the
// search index of a million records takes about a minute.
void completeProgramFile(Connection& connection);

}  // namespace bench
}  // namespace corvane
