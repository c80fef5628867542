/*
 * Puts a list of customer keys in the order of one column. teamSortedKeys checks the column name,
 * then takes one of three ways: 序号 is sorted here without asking the server, two columns try
 * byStoredKeys, and the rest, or a failed try, go to byReading. Both build their statement with
 * rowsOf and then drop the rows whose key was not listed. The result is ascending until the last
 * step, which reverses it for a descending order.
 */
#include "TeamSort.h"

#include <QHash>
#include <QVariantList>
#include <algorithm>
#include <optional>

#include "SortKeys.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamKeys.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// Up to this many listed keys travel as one array value; more, and the
// whole table's order is read and the listed ones kept.
constexpr size_t kKeysAsArray = 20000;

bool hasStoredKeys(const QString& column) {
    return column == QStringView(u"客户名称") || column == QStringView(u"联系人");
}

// The column name becomes part of the statement's text, so it has to be a known one:
// teamSortedKeys checks it first. Up to 20000 keys are bound as $1; with 20001 there is no WHERE
// and values stays empty, so callers must filter the rows themselves.
QString rowsOf(const QString& columns, const std::vector<qint64>& keys, QVariantList& values,
               const QString& order = QString()) {
    QString sql = QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable").arg(columns);
    if (keys.size() <= kKeysAsArray) {
        sql += QStringLiteral(" WHERE 序号 = ANY($1::bigint[])");
        values << keyArray(keys);
    }
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

// The listed keys in the stored keys' order; nothing when a listed record
// has none (written by other means) or has gone (it sorts as an empty text).
std::optional<std::vector<qint64>> byStoredKeys(TeamConnection& c, const std::vector<qint64>& keys,
                                                const QString& column) {
    const QString sortColumn = column + QStringLiteral("排序");
    QVariantList values;
    const TeamResult rows = c.exec(rowsOf(sortColumn + QStringLiteral(" IS NULL"), keys, values,
                                          sortColumn + QStringLiteral(", 序号")),
                                   values);
    const KeySet listed(keys);
    std::vector<qint64> sorted;
    sorted.reserve(keys.size());
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qint64 key = rows.bytes(row, 0).toLongLong();
        if (!listed.contains(key)) continue;
        // PostgreSQL writes a true boolean as t. One listed record without a stored key gives up
        // the whole order, since it could not be placed among the others.
        if (rows.bytes(row, 1) == "t") return std::nullopt;
        sorted.push_back(key);
    }
    // With keys 5, 9 and 12 listed and 9 gone, two rows answer three keys, and the caller falls
    // back to byReading, which can place 9.
    if (sorted.size() != keys.size()) return std::nullopt;
    return sorted;
}

// The listed keys ranked by the column's texts in ICU's Chinese order, each
// distinct text collated once.
std::vector<qint64> byReading(TeamConnection& c, const std::vector<qint64>& keys,
                              const QString& column) {
    QVariantList values;
    const TeamResult rows = c.exec(rowsOf(column, keys, values), values);
    QHash<QByteArray, int> numbers;
    std::vector<QByteArray> sortKeys;
    // Gives each different text a number, its index in sortKeys, so that a record carries an int
    // and not a whole sort key.
    const auto distinctOf = [&](const QByteArray& utf8) {
        const auto known = numbers.constFind(utf8);
        if (known != numbers.constEnd()) return *known;
        const int number = int(sortKeys.size());
        numbers.insert(utf8, number);
        sortKeys.push_back(sortKeyOf(QString::fromUtf8(utf8)));
        return number;
    };
    const KeySet listed(keys);
    std::vector<std::pair<int, qint64>> order;
    order.reserve(keys.size());
    std::vector<qint64> seen;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qint64 key = rows.bytes(row, 0).toLongLong();
        if (!listed.contains(key)) continue;
        order.emplace_back(distinctOf(rows.bytes(row, 1)), key);
        seen.push_back(key);
    }
    std::sort(seen.begin(), seen.end());
    // A record that has gone still needs a place: it shares the number of the empty text.
    for (const qint64 key : keys)
        if (!std::binary_search(seen.begin(), seen.end(), key))
            order.emplace_back(distinctOf(QByteArray()), key);

    // Equal sort keys share a rank: their records then go by 序号.
    std::vector<int> byKey(sortKeys.size());
    for (size_t i = 0; i < byKey.size(); ++i) byKey[i] = int(i);
    std::sort(byKey.begin(), byKey.end(),
              [&](int a, int b) { return sortKeys[size_t(a)] < sortKeys[size_t(b)]; });
    std::vector<int> rank(sortKeys.size());
    for (size_t i = 0, r = 0; i < byKey.size(); ++i) {
        // Different texts can have equal sort keys. With the sort keys K2, K1, K2, text 1 gets
        // rank 0 and texts 0 and 2 both get rank 1.
        if (i > 0 && sortKeys[size_t(byKey[i])] != sortKeys[size_t(byKey[i - 1])]) ++r;
        rank[size_t(byKey[i])] = int(r);
    }
    for (auto& entry : order) entry.first = rank[size_t(entry.first)];
    // Pairs compare by rank first and by 序号 second, which settles the ties.
    std::sort(order.begin(), order.end());
    std::vector<qint64> sorted;
    sorted.reserve(order.size());
    for (const auto& entry : order) sorted.push_back(entry.second);
    return sorted;
}

}  // namespace

std::vector<qint64> teamSortedKeys(TeamConnection& connection, const std::vector<qint64>& keys,
                                   const QString& column, bool descending) {
    if (!isCustomerColumn(column))
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("无法按“%1”排序：没有这一列。").arg(column));
    std::vector<qint64> sorted;
    if (keys.empty()) {
        // Nothing to order.
    } else if (column == QStringView(u"序号")) {
        sorted = keys;
        std::sort(sorted.begin(), sorted.end());
    } else if (std::optional<std::vector<qint64>> stored;
               hasStoredKeys(column) && (stored = byStoredKeys(connection, keys, column))) {
        sorted = std::move(*stored);
    } else {
        sorted = byReading(connection, keys, column);
    }
    // Ties turn round too: records 3 and 7 with equal texts come out as 7, 3.
    if (descending) std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace corvane::team
