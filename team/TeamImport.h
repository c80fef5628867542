#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "CustomerImport.h"
#include "ImportPlan.h"

namespace corvane::team {

class TeamConnection;

// The customers on the team server as the import's plan reads them: their
// matching keys, read in pages by 序号. Each record's key is also kept as a
// second hash of another kind, so that a match found by the index's hash is
// confirmed here without asking the server once a row.
class TeamCustomerKeys final : public CustomerKeySource {
public:
    explicit TeamCustomerKeys(TeamConnection& connection) : connection_(connection) {}

    void readKeys(const std::function<void(qint64, const QString&)>& take) override;
    bool hasKey(qint64 key, const QString& matchingKey) override;
    QStringList record(qint64 key) override;

private:
    TeamConnection& connection_;
    std::vector<std::pair<qint64, size_t>> checks_;  // 序号 and its key's second hash, by 序号
};

// importCustomers() on the team server, with its contract: everything in one
// transaction (ImportCancelled or any failure rolls it back and rethrows);
// new records get their 序号 from the server; an update keeps the record's
// 序号, changes only the fields whose texts are not empty and raises its row
// version, so that a colleague's edit of the version before is refused.
// Every record written gets its search and sort columns. A record that a
// colleague deleted since the preview is not brought back: its row counts
// as one whose customer cannot be told. Failures throw TeamError.
ImportTotals importCustomers(TeamConnection& connection, CustomerRecordSource& source,
                             const ImportPlan& plan, DuplicateChoice duplicates,
                             const QDateTime& importTime, const ImportProgress& progress);

// The team server's customers, through a connection of the import's own (the
// window's stays with the window's list).
class TeamImportTarget final : public ImportTarget {
public:
    explicit TeamImportTarget(std::unique_ptr<TeamConnection> connection);
    ~TeamImportTarget() override;

    std::unique_ptr<CustomerIndex> index() override;
    ImportTotals write(CustomerRecordSource& source, const ImportPlan& plan,
                       DuplicateChoice duplicates, const QDateTime& importTime,
                       const ImportProgress& progress) override;

private:
    std::unique_ptr<TeamConnection> connection_;
};

}  // namespace corvane::team
