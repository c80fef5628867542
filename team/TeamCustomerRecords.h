#pragma once

#include "CustomerRecords.h"
#include "TeamCustomers.h"

namespace corvane::team {

class TeamConnection;

// The window's customer records on the team server: every edit and deletion
// carries the row version the panel loaded, and a colleague's change made
// since is reported instead of overwritten.
class TeamCustomerRecords : public CustomerRecords {
public:
    explicit TeamCustomerRecords(TeamConnection& connection);

    Added add(const QStringList& fields) override;
    RecordChange edit(qint64 key, qint64 rowVersion, const QStringList& fields) override;
    RecordChange moveToBin(const QString& keyText, qint64 rowVersion) override;
    QString storedStatus(qint64 key) override;

private:
    TeamConnection& connection_;
    TeamCustomers customers_;
};

}  // namespace corvane::team
