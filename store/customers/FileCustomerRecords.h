#pragma once

#include "CustomerRecords.h"

namespace corvane {

class Connection;

// The customer records of the encrypted file: one user at a time, so no row
// versions; the statements are the file's own (CustomerChanges.h).
class FileCustomerRecords : public CustomerRecords {
public:
    explicit FileCustomerRecords(Connection& connection) : connection_(connection) {}

    Added add(const QStringList& fields) override;
    // A record that is not there (none loaded, or deleted since) changes no
    // row and says so.
    RecordChange edit(qint64 key, qint64 rowVersion, const QStringList& fields) override;
    RecordChange moveToBin(const QString& keyText, qint64 rowVersion) override;
    QString storedStatus(qint64 key) override;

private:
    Connection& connection_;
};

}  // namespace corvane
