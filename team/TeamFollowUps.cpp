/*
 * Keeps the follow-up entries in one server table and answers what is due from a second one that
 * this code only reads. Each call is a single statement on the shared connection, so nothing is
 * cached and a colleague's committed entries show up at the next call.
 */
#include "TeamFollowUps.h"

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

// Both due statements must keep the same condition, or the number shown would differ from the
// list. The day itself counts as due, and 序号 settles the order within one date.
const QString TeamFollowUps::kDueKeys = QStringLiteral(
    "SELECT 客户序号 FROM corvane.MyTable_FollowUpDue WHERE 下次跟进 <= $1 ORDER BY 下次跟进, "
    "序号");
const QString TeamFollowUps::kDueCount =
    QStringLiteral("SELECT count(*) FROM corvane.MyTable_FollowUpDue WHERE 下次跟进 <= $1");

QList<followups::Entry> TeamFollowUps::history(qint64 customerKey) {
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT 序号, 客户序号, 跟进时间, 方式, 内容, 下次跟进 FROM "
                       "corvane.MyTable_FollowUp WHERE 客户序号 = $1 ORDER BY 序号 DESC"),
        {customerKey});
    QList<followups::Entry> entries;
    entries.reserve(result.rowCount());
    // Columns are read by position, so the SELECT list and the members of Entry must stay in the
    // same order.
    for (int row = 0; row < result.rowCount(); ++row)
        entries.append({result.text(row, 0).toLongLong(), result.text(row, 1).toLongLong(),
                        result.text(row, 2), result.text(row, 3), result.text(row, 4),
                        result.text(row, 5)});
    return entries;
}

qint64 TeamFollowUps::add(qint64 customerKey, const QString& way, const QString& text,
                          const QDate& nextDate, const QDateTime& now) {
    // An invalid date means no next contact and is passed as a null value, not as an empty text.
    const QVariant next =
        nextDate.isValid() ? QVariant(nextDate.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    // Texts are kept as the file keeps them.
    try {
        // The insert itself finds out whether the customer exists: 23503 is a foreign key
        // violation. Asking beforehand would leave a gap for a deletion in between.
        return connection_
            .scalar(QStringLiteral("INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, "
                                   "方式, 内容, 下次跟进) VALUES ($1, $2, $3, $4, $5) "
                                   "RETURNING 序号"),
                    {customerKey, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     keptText(way), keptText(text), next})
            .toLongLong();
    } catch (const TeamError& error) {
        // The customer is no longer there: a colleague deleted it meanwhile.
        if (error.sqlState() != QStringLiteral("23503")) throw;
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("这位客户已被删除（可能是同事刚刚删除的），"
                                       "跟进记录没有保存。"),
                        error.sqlState());
    }
}

bool TeamFollowUps::remove(qint64 entryKey) {
    // False means no entry had this key, for example because it was already deleted; that is not
    // an error.
    return connection_
               .exec(QStringLiteral("DELETE FROM corvane.MyTable_FollowUp WHERE 序号 = $1"),
                     {entryKey})
               .affectedRows() > 0;
}

qint64 TeamFollowUps::dueCount(const QDate& today) {
    return connection_.scalar(kDueCount, {followups::dueValues(today).first()}).toLongLong();
}

}  // namespace corvane::team
