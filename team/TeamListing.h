#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "TeamCustomer.h"

namespace corvane::team {

class TeamConnection;

// A customer listing on the team server read as the file's list reads it:
// the count and the first keys at once, the rest in slices after the last
// key read, and whole rows only for the keys on screen. All records come
// newest first; a status listing (类型 equal to one word) in key order.
class TeamListing {
public:
    static TeamListing allRecords(TeamConnection& connection);
    static TeamListing ofStatus(TeamConnection& connection, const QString& status);

    // The number of records listed.
    qint64 count();
    // At most `limit` keys from the start of the listing.
    std::vector<qint64> firstKeys(int limit);
    // At most `limit` keys that come after `key` in the listing's order.
    std::vector<qint64> keysAfter(qint64 key, int limit);

    // The records of `keys`, in that order; nothing where a colleague
    // deleted the record since its key was read.
    std::vector<std::optional<TeamCustomer>> rowsOf(const std::vector<qint64>& keys);

private:
    TeamListing(TeamConnection& connection, std::optional<QString> status);
    std::vector<qint64> keys(std::optional<qint64> after, int limit);

    TeamConnection& connection_;
    std::optional<QString> status_;  // none: all records
};

}  // namespace corvane::team
