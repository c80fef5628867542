#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "TeamCustomer.h"

namespace corvane::team {

class TeamConnection;

// What became of an edit or a deletion made against the version of the
// record the panel loaded. A refused change wrote nothing.
struct TeamChange {
    enum class Outcome {
        Done,     // written; `current` is the record as saved (not for a deletion)
        Changed,  // a colleague changed it since: `current` is the latest version
        Gone,     // a colleague deleted it
    };
    Outcome outcome = Outcome::Done;
    TeamCustomer current;

    // What the user is told of a refusal; empty when it was done.
    QString message() const;
};

// The customer records on the team server: add, read, edit and move into
// the recycle bin one record at a time. An edit or deletion names the row
// version it was based on and is refused when a colleague got there first,
// so nobody's change is lost. Every change notifies the other windows (the
// server's trigger does). Failures throw TeamError.
class TeamCustomers {
public:
    explicit TeamCustomers(TeamConnection& connection);

    // Adds a record with `fields` (customerFieldNames() order; missing ones
    // are left empty) and returns it with its 序号 and row version.
    TeamCustomer add(const QStringList& fields);
    // The record `key`, or nothing when there is none.
    std::optional<TeamCustomer> read(qint64 key);
    // Writes `fields` over the record `key` if it is still at `rowVersion`.
    TeamChange edit(qint64 key, qint64 rowVersion, const QStringList& fields);
    // Moves the record `key` into the recycle bin, with its follow-ups, if it
    // is still at `rowVersion`; `deletedAt` is its 删除时间.
    TeamChange moveToBin(qint64 key, qint64 rowVersion, const QString& deletedAt);

private:
    TeamChange refusal(qint64 key);

    TeamConnection& connection_;
};

}  // namespace corvane::team
