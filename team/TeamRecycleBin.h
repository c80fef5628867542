#pragma once

#include "RecycleBinStore.h"

namespace corvane::team {

class TeamConnection;

// The team server's recycle bin, an administrator's: the server refuses a
// member who opens it. Putting records back writes their search terms and
// sort keys as every write of the program does.
class TeamRecycleBin : public RecycleBinStore {
public:
    explicit TeamRecycleBin(TeamConnection& connection) : connection_(connection) {}

    QList<qint64> keysNewestFirst() override;
    QList<QStringList> rows(const QList<qint64>& binKeys) override;
    // Oldest deletion first, each with its own 序号 where it is free (a new
    // one otherwise) and its follow-ups; one transaction.
    recyclebin::RestoreResult restore(const QList<qint64>& binKeys) override;
    void purge(const QList<qint64>& binKeys) override;
    void empty() override;

private:
    TeamConnection& connection_;
};

}  // namespace corvane::team
