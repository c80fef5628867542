#pragma once

#include "FollowUpStore.h"

namespace corvane::team {

class TeamConnection;

// The contact history on the team server. Members add and delete entries
// as administrators do; the server keeps each customer's due date itself
// (corvane.MyTable_FollowUpDue, by triggers), whoever writes the entries.
class TeamFollowUps : public FollowUpStore {
public:
    explicit TeamFollowUps(TeamConnection& connection) : connection_(connection) {}

    QList<followups::Entry> history(qint64 customerKey) override;
    // Throws TeamError when the customer is gone (a colleague deleted it).
    qint64 add(qint64 customerKey, const QString& way, const QString& text, const QDate& nextDate,
               const QDateTime& now) override;
    bool remove(qint64 entryKey) override;
    qint64 dueCount(const QDate& today) override;

    // The keys of the customers due on the day of $1, most overdue first
    // (the order of the file's due listing), and their number.
    static const QString kDueKeys;
    static const QString kDueCount;

private:
    TeamConnection& connection_;
};

}  // namespace corvane::team
