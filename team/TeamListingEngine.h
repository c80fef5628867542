#pragma once

#include "ListingEngine.h"

namespace corvane::team {

class TeamConnection;

// The customer list over the team server. It knows the customer list
// statements by their text (all records, the three statuses, the search, 今日待跟进) and
// runs its own listings for them on corvane.MyTable; any other statement is
// refused with a TeamError. Fields: 序号, the file's columns in the file's
// order, then 行版本 (the row version).
class TeamListingEngine : public ListingEngine {
public:
    explicit TeamListingEngine(TeamConnection& connection);

    // The fields of every listing.
    static const QStringList& fields();

    ListingRun run(const QString& sql, const QStringList& values) override;
    std::vector<QStringList> rowsOf(const std::vector<qint64>& keys) override;
    std::optional<qint64> existingKey(const QString& keyText) override;
    // version: the server's change counter (every statement on the customers
    // advances it); own: the value this session's last such statement took.
    DataMark mark() override;
    bool onlyOwnChange(const DataMark& before, const DataMark& now) const override;
    // None: an insert on the server hands its key back itself (RETURNING).
    std::optional<qint64> lastInsertedKey() override;

private:
    TeamConnection& connection_;
};

}  // namespace corvane::team
