/*
 * Turns a customer listing into SQL on corvane.MyTable: a condition, the values of its markers and
 * a direction, all fixed by the factory that builds the object. Counting, membership tests and key
 * slices all pass through where(), so they agree on which records are listed, and they append
 * their own values after the condition's so that its marker numbers stay valid. rowsOf() works
 * from the keys alone and ignores the condition. The connection is held by reference and must
 * outlive the listing.
 */
#include "TeamListing.h"

#include <QHash>
#include <QStringList>
#include <utility>

#include "TeamConnection.h"

namespace corvane::team {

namespace {

// An array value the server reads as bigint[].
QString keyArray(const std::vector<qint64>& keys) {
    // Keys 3, 17 and 5 become {3,17,5}; no keys become {}, an array without elements.
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys) texts << QString::number(key);
    return u'{' + texts.join(u',') + u'}';
}

}  // namespace

TeamListing::TeamListing(TeamConnection& connection, QString condition, QVariantList values,
                         bool newestFirst)
    : connection_(connection),
      condition_(std::move(condition)),
      values_(std::move(values)),
      newestFirst_(newestFirst) {}

TeamListing TeamListing::allRecords(TeamConnection& connection) {
    return TeamListing(connection, QString(), {}, true);
}

TeamListing TeamListing::ofStatus(TeamConnection& connection, const QString& status) {
    return TeamListing(connection, QStringLiteral("类型 = $1"), {status}, false);
}

TeamListing TeamListing::matching(TeamConnection& connection, const QString& name,
                                  const QString& contact, const QString& person) {
    return TeamListing(connection, QStringLiteral("客户名称 = $1 OR 联系方式 = $2 OR 联系人 = $3"),
                       {name, contact, person}, false);
}

QString TeamListing::where(const QString& extra) const {
    if (condition_.isEmpty())
        return extra.isEmpty() ? QString() : QStringLiteral(" WHERE ") + extra;
    // AND binds tighter than OR, so without the brackets a key bound added to the search would
    // apply to its last comparison only, and later slices would repeat records.
    QString clause = QStringLiteral(" WHERE (") + condition_ + u')';
    if (!extra.isEmpty()) clause += QStringLiteral(" AND ") + extra;
    return clause;
}

qint64 TeamListing::count() {
    return connection_
        .scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable") + where({}), values_)
        .toLongLong();
}

std::vector<qint64> TeamListing::firstKeys(qint64 limit) { return keys(std::nullopt, limit); }

std::vector<qint64> TeamListing::keysAfter(qint64 key, qint64 limit) { return keys(key, limit); }

bool TeamListing::contains(qint64 key) {
    // The key goes in last and its marker number is the new size: $4 for a search with three
    // values, $1 for all records. A null scalar means that no row matched.
    QVariantList values = values_;
    values << key;
    return !connection_
                .scalar(QStringLiteral("SELECT 1 FROM corvane.MyTable") +
                            where(QStringLiteral("序号 = $%1").arg(values.size())),
                        values)
                .isNull();
}

// Each slice starts after the last key read rather than at an offset, so
// that records added or deleted meanwhile move no key out of the listing
// nor into it twice. The index of 序号 (or of 类型 and 序号) serves the
// order without a sort.
std::vector<qint64> TeamListing::keys(std::optional<qint64> after, qint64 limit) {
    QVariantList values = values_;
    // A null limit is no limit.
    values << (limit < 0 ? QVariant() : QVariant(limit));
    // Taken before the key is appended, which changes the size. A search continued after key 500
    // has its condition on $1 to $3, the limit on $4 and the key on $5.
    const int limitMarker = int(values.size());
    QString extra;
    if (after) {
        values << *after;
        // "After" follows the listing's direction: newest first, the keys after 500 are the
        // smaller ones.
        extra = QStringLiteral("序号 %1 $%2")
                    .arg(newestFirst_ ? QStringLiteral("<") : QStringLiteral(">"))
                    .arg(values.size());
    }
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT 序号 FROM corvane.MyTable%1 ORDER BY 序号 %2 LIMIT $%3::bigint")
            .arg(where(extra), newestFirst_ ? QStringLiteral("DESC") : QStringLiteral("ASC"))
            .arg(limitMarker),
        values);
    std::vector<qint64> found;
    found.reserve(size_t(result.rowCount()));
    for (int row = 0; row < result.rowCount(); ++row)
        found.push_back(result.text(row, 0).toLongLong());
    return found;
}

std::vector<std::optional<TeamCustomer>> TeamListing::rowsOf(const std::vector<qint64>& keys) {
    // One empty entry per requested key, so that the result matches `keys` in length and order
    // whatever the server finds.
    std::vector<std::optional<TeamCustomer>> rows(keys.size());
    if (keys.empty()) return rows;
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT %1 FROM corvane.MyTable WHERE 序号 = ANY($1::bigint[])")
            .arg(customerSelectList()),
        {keyArray(keys)});
    // ANY returns rows in no promised order, and a row once even if its key was asked for twice.
    // Looking each key up again restores the order: for 9, 4, 9 with 4 deleted, the result is the
    // record, nothing, the record.
    QHash<qint64, int> rowOfKey;
    for (int row = 0; row < result.rowCount(); ++row)
        rowOfKey.insert(result.text(row, 0).toLongLong(), row);
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto found = rowOfKey.constFind(keys[i]);
        if (found != rowOfKey.cend()) rows[i] = customerFromRow(result, *found);
    }
    return rows;
}

}  // namespace corvane::team
