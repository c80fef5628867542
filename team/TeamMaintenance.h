#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane {
class WorkProgress;
}

namespace corvane::team {

class TeamConnection;

// 删除数据库所有信息 on the server: every customer with its follow-ups goes
// into the recycle bin in one transaction, deleted at `deletedAt`; the
// colleagues' windows hear of it as of any deletion. Administrators only, as
// the server's grants have it: a member's connection may not write the bin's
// tables, and the server's refusal arrives as a TeamError with nothing
// changed. With `progress`, the user's 取消 stops it, leaving everything as
// it was. Returns the number of customers moved.
qint64 moveAllCustomersToBin(TeamConnection& connection, const QString& deletedAt,
                             WorkProgress* progress = nullptr);

// 优化数据库碎片 on the server: VACUUM (ANALYZE) of Corvane's tables. The
// server skips, with a mere warning, a table the user does not own: only
// the administrators (whose group owns them) may, so this asks first.
bool mayCompactTables(TeamConnection& connection);
// Table after table, on a connection of its own (VACUUM runs outside any
// transaction and takes long), reporting how far it got. The user's 取消
// stops the table in work at once (the server drops what it did of that
// table); returns false then.
bool compactTables(TeamConnection& connection, WorkProgress& progress);

}  // namespace corvane::team
