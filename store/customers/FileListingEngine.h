#pragma once

#include "ListingEngine.h"

namespace corvane {

class Connection;

// The customer list over the encrypted file: the customer list statements are
// read as keys (KeyListing), any other statement row by row.
class FileListingEngine : public ListingEngine {
public:
    explicit FileListingEngine(Connection& connection);

    ListingRun run(const QString& sql, const QStringList& values) override;
    std::vector<QStringList> rowsOf(const std::vector<qint64>& keys) override;
    std::optional<qint64> existingKey(const QString& keyText) override;
    // version: PRAGMA data_version (other connections' commits); own: the
    // connection's total changes.
    DataMark mark() override;
    bool onlyOwnChange(const DataMark& before, const DataMark& now) const override;
    std::optional<qint64> lastInsertedKey() override;

private:
    Connection& connection_;
};

}  // namespace corvane
