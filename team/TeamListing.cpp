#include "TeamListing.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <utility>

#include "TeamConnection.h"

namespace corvane::team {

namespace {

// An array value the server reads as bigint[].
QString keyArray(const std::vector<qint64>& keys) {
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys) texts << QString::number(key);
    return u'{' + texts.join(u',') + u'}';
}

}  // namespace

TeamListing::TeamListing(TeamConnection& connection, std::optional<QString> status)
    : connection_(connection), status_(std::move(status)) {}

TeamListing TeamListing::allRecords(TeamConnection& connection) {
    return TeamListing(connection, std::nullopt);
}

TeamListing TeamListing::ofStatus(TeamConnection& connection, const QString& status) {
    return TeamListing(connection, status);
}

qint64 TeamListing::count() {
    if (!status_)
        return connection_.scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable"))
            .toLongLong();
    return connection_
        .scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 类型 = $1"), {*status_})
        .toLongLong();
}

std::vector<qint64> TeamListing::firstKeys(int limit) { return keys(std::nullopt, limit); }

std::vector<qint64> TeamListing::keysAfter(qint64 key, int limit) { return keys(key, limit); }

// Each slice starts after the last key read rather than at an offset, so
// that records added or deleted meanwhile move no key out of the listing
// nor into it twice. The index of 序号 (or of 类型 and 序号) serves the
// order without a sort.
std::vector<qint64> TeamListing::keys(std::optional<qint64> after, int limit) {
    QStringList conditions;
    QVariantList values{limit};
    if (status_) {
        values << *status_;
        conditions << QStringLiteral("类型 = $%1").arg(values.size());
    }
    if (after) {
        values << *after;
        conditions << QStringLiteral("序号 %1 $%2")
                          .arg(status_ ? QStringLiteral(">") : QStringLiteral("<"))
                          .arg(values.size());
    }
    const QString where =
        conditions.isEmpty() ? QString()
                             : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT 序号 FROM corvane.MyTable%1 ORDER BY 序号 %2 LIMIT $1")
            .arg(where, status_ ? QStringLiteral("ASC") : QStringLiteral("DESC")),
        values);
    std::vector<qint64> found;
    found.reserve(size_t(result.rowCount()));
    for (int row = 0; row < result.rowCount(); ++row)
        found.push_back(result.text(row, 0).toLongLong());
    return found;
}

std::vector<std::optional<TeamCustomer>> TeamListing::rowsOf(const std::vector<qint64>& keys) {
    std::vector<std::optional<TeamCustomer>> rows(keys.size());
    if (keys.empty()) return rows;
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT %1 FROM corvane.MyTable WHERE 序号 = ANY($1::bigint[])")
            .arg(customerSelectList()),
        {keyArray(keys)});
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
