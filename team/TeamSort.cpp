#include "TeamSort.h"

#include <QHash>
#include <QMutexLocker>
#include <QVariantList>
#include <algorithm>
#include <optional>
#include <string>

#include "ChineseCollator.h"
#include "SortKeys.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamKeyArray.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// Up to this many listed keys travel as one array value; more, and the
// whole table's order is read and the listed ones kept.
constexpr size_t kKeysAsArray = 20000;

bool hasStoredKeys(const QString& column) {
    return column == QStringView(u"客户名称") || column == QStringView(u"联系人");
}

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
    QHash<qint64, bool> listed;
    listed.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys) listed.insert(key, false);
    std::vector<qint64> sorted;
    sorted.reserve(keys.size());
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qint64 key = rows.text(row, 0).toLongLong();
        const auto entry = listed.find(key);
        if (entry == listed.end() || *entry) continue;
        if (rows.text(row, 1) == QStringLiteral("t")) return std::nullopt;
        *entry = true;
        sorted.push_back(key);
    }
    if (sorted.size() != keys.size()) return std::nullopt;
    return sorted;
}

// The listed keys ranked by the column's texts in ICU's Chinese order.
std::vector<qint64> byReading(TeamConnection& c, const std::vector<qint64>& keys,
                              const QString& column) {
    QVariantList values;
    const TeamResult rows = c.exec(rowsOf(column, keys, values), values);
    QHash<qint64, QString> texts;
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.insert(rows.text(row, 0).toLongLong(), keptText(rows.text(row, 1)));
    std::vector<std::pair<std::string, qint64>> order;
    order.reserve(keys.size());
    {
        ChineseCollator& collator = ChineseCollator::instance();
        QMutexLocker lock(&collator.mutex);
        QHash<QString, std::string> sortKeys;
        for (const qint64 key : keys) {
            const QString text = texts.value(key);
            auto known = sortKeys.constFind(text);
            if (known == sortKeys.constEnd()) known = sortKeys.insert(text, collator.sortKey(text));
            order.emplace_back(*known, key);
        }
    }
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
    if (descending) std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace corvane::team
