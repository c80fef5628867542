#pragma once

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "TeamCustomer.h"

namespace corvane::team {

class TeamConnection;

// A customer listing on the team server read as the file's list reads it:
// the count and the first keys at once, the rest in slices after the last
// key read, and whole rows only for the keys on screen. All records come
// newest first; a status listing (类型 equal to one word) and a search in
// key order.
class TeamListing {
public:
    static TeamListing allRecords(TeamConnection& connection);
    static TeamListing ofStatus(TeamConnection& connection, const QString& status);
    // The records whose 客户名称 equals `name`, 联系方式 `contact` or 联系人
    // `person` (the search box gives the same text to all three).
    static TeamListing matching(TeamConnection& connection, const QString& name,
                                const QString& contact, const QString& person);

    bool newestFirst() const { return newestFirst_; }
    // The number of records listed.
    qint64 count();
    // At most `limit` keys from the start of the listing (all with a
    // negative limit).
    std::vector<qint64> firstKeys(qint64 limit);
    // At most `limit` keys that come after `key` in the listing's order (all
    // with a negative limit).
    std::vector<qint64> keysAfter(qint64 key, qint64 limit);
    // Whether the record belongs to the listing.
    bool contains(qint64 key);

    // The records of `keys`, in that order; nothing where a colleague
    // deleted the record since its key was read.
    std::vector<std::optional<TeamCustomer>> rowsOf(const std::vector<qint64>& keys);

private:
    // `condition` reads its values as $1, $2...; empty: all records.
    TeamListing(TeamConnection& connection, QString condition, QVariantList values,
                bool newestFirst);
    std::vector<qint64> keys(std::optional<qint64> after, qint64 limit);
    // "WHERE (condition) AND extra", or what is left of it without one or both.
    QString where(const QString& extra) const;

    TeamConnection& connection_;
    QString condition_;
    QVariantList values_;
    bool newestFirst_ = false;
};

}  // namespace corvane::team
