#include "SortKeys.h"

#include <sqlite3.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "ChineseCollator.h"
#include "Connection.h"
#include "CustomerRecords.h"
#include "Error.h"
#include "KeyListing.h"
#include "SortKeyTable.h"
#include "StoreTransaction.h"
#include "TextRules.h"

namespace corvane {

namespace {

const QStringList kColumns = QStringList{QStringLiteral("序号")} + customerRecordColumns();

ChineseCollator& collator() { return ChineseCollator::instance(); }

// Columns the shipped indexes order: read in that order, equal texts come
// together and each is ranked once without a look-up.
bool hasIndex(const QString& column) {
    return column == QStringView(u"客户名称") || column == QStringView(u"联系方式") ||
           column == QStringView(u"联系人") || column == QStringView(u"类型");
}

// Ranks the distinct texts of a column in collation order.
class Ranking {
public:
    // The distinct text's number, given its bytes as stored.
    int distinctOf(QByteArrayView utf8) {
        if (last_ >= 0 && utf8 == QByteArrayView(lastBytes_)) return last_;
        lastBytes_ = utf8.toByteArray();
        const auto found = numbers_.constFind(lastBytes_);
        if (found != numbers_.constEnd()) {
            last_ = *found;
        } else {
            last_ = static_cast<int>(sortKeys_.size());
            numbers_.insert(lastBytes_, last_);
            sortKeys_.push_back(
                collator().sortKey(trimTrailingControl(QString::fromUtf8(lastBytes_))));
        }
        return last_;
    }

    // Rank of each distinct text: equal sort keys share one.
    std::vector<int> ranks() const {
        std::vector<int> order(sortKeys_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return sortKeys_[a] < sortKeys_[b]; });
        std::vector<int> rank(sortKeys_.size());
        int r = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && sortKeys_[order[i]] != sortKeys_[order[i - 1]]) ++r;
            rank[order[i]] = r;
        }
        return rank;
    }

private:
    QHash<QByteArray, int> numbers_;
    std::vector<std::string> sortKeys_;
    QByteArray lastBytes_;
    int last_ = -1;
};

// (distinct text, key) of the listed keys, read in one pass over the column
// (the engine reads a small index where there is one) or, for a few keys, one
// record at a time. Keys whose record has gone read as an empty text.
std::vector<std::pair<int, qint64>> readColumn(Connection& c, const std::vector<qint64>& keys,
                                               const QString& column, Ranking& ranking) {
    std::vector<std::pair<int, qint64>> out;
    out.reserve(keys.size());
    const auto bytesOf = [](const Statement& s, int col) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s.raw(), col));
        return data ? QByteArrayView(data, sqlite3_column_bytes(s.raw(), col)) : QByteArrayView();
    };
    const qint64 total = c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                             .value_or(QString())
                             .toLongLong();
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    // A bit per key over their range, unless they lie too far apart.
    const bool farApart = !keys.empty() && *high - *low > qint64(64) * 1024 * 1024;
    if (static_cast<qint64>(keys.size()) * 8 < total || farApart) {
        Statement one(c, QStringLiteral("SELECT %1 FROM MyTable WHERE 序号 = ?").arg(column));
        for (const qint64 key : keys) {
            one.reset();
            one.bindInt64(1, key);
            const QByteArrayView text = one.step() ? bytesOf(one, 0) : QByteArrayView();
            out.emplace_back(ranking.distinctOf(text), key);
        }
        one.reset();
        return out;
    }
    std::vector<bool> listed;
    if (!keys.empty()) {
        listed.assign(static_cast<size_t>(*high - *low + 1), false);
        for (const qint64 k : keys) listed[static_cast<size_t>(k - *low)] = true;
    }
    std::vector<bool> seen(listed.size(), false);
    QString sql = QStringLiteral("SELECT 序号, %1 FROM MyTable").arg(column);
    if (hasIndex(column)) sql += QStringLiteral(" ORDER BY ") + column;
    Statement all(c, sql);
    while (all.step()) {
        const qint64 key = all.int64(0);
        if (keys.empty() || key < *low || key > *high || !listed[static_cast<size_t>(key - *low)])
            continue;
        seen[static_cast<size_t>(key - *low)] = true;
        out.emplace_back(ranking.distinctOf(bytesOf(all, 1)), key);
    }
    for (const qint64 k : keys)
        if (!seen[static_cast<size_t>(k - *low)]) out.emplace_back(ranking.distinctOf({}), k);
    return out;
}

// The whole list's order by a column's kept keys, as last read: while the
// keys stay as they were (same generation), a later sort only walks it.
class OrderCache {
public:
    std::shared_ptr<const std::vector<qint64>> find(const QString& column, qint64 generation) {
        QMutexLocker lock(&mutex_);
        for (const Entry& e : entries_)
            if (e.column == column && e.generation == generation) return e.order;
        return nullptr;
    }

    void keep(const QString& column, qint64 generation,
              std::shared_ptr<const std::vector<qint64>> order) {
        QMutexLocker lock(&mutex_);
        for (Entry& e : entries_)
            if (e.column == column) {
                e = {column, generation, std::move(order)};
                return;
            }
        entries_.push_back({column, generation, std::move(order)});
    }

private:
    struct Entry {
        QString column;
        qint64 generation;
        std::shared_ptr<const std::vector<qint64>> order;
    };
    QMutex mutex_;
    std::vector<Entry> entries_;
};

OrderCache& orderCache() {
    static OrderCache cache;
    return cache;
}

std::shared_ptr<const std::vector<qint64>> keptOrder(Connection& c, const QString& column) {
    sortkeys::Status status = sortkeys::status(c);
    if (!status.usable()) return nullptr;
    if (status.noted > 0) {
        sortkeys::bringUpToDate(c);
        status = sortkeys::status(c);
        if (!status.usable() || status.noted > 0) return nullptr;
    }
    if (auto order = orderCache().find(column, status.generation)) return order;
    // The generation and the order read from one snapshot of the file.
    StoreSavepoint snapshot(c, QStringLiteral("sort_keys_read"));
    status = sortkeys::status(c);
    if (!status.usable() || status.noted > 0) return nullptr;
    auto order = std::make_shared<const std::vector<qint64>>(sortkeys::readOrder(c, column));
    snapshot.commit();
    orderCache().keep(column, status.generation, order);
    return order;
}

// The listed keys in the kept order of `column`: a walk of the whole list's
// order keeping the listed ones. Nothing when the keys cannot serve: none
// kept yet, or a listed key without a record (it sorts as an empty text,
// which the reading way places).
std::optional<std::vector<qint64>> sortByKeptKeys(Connection& c, const std::vector<qint64>& keys,
                                                  const QString& column, bool descending) {
    if (!sortkeys::isKept(column) || keys.empty()) return std::nullopt;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    if (*high - *low > qint64(64) * 1024 * 1024) return std::nullopt;
    const std::shared_ptr<const std::vector<qint64>> order = keptOrder(c, column);
    if (!order) return std::nullopt;
    const qint64 lowest = *low;
    const qint64 span = *high - lowest + 1;
    std::vector<bool> listed(static_cast<size_t>(span), false);
    for (const qint64 k : keys) listed[static_cast<size_t>(k - lowest)] = true;
    std::vector<qint64> sorted;
    sorted.reserve(keys.size());
    const auto take = [&](qint64 k) {
        if (k < lowest || k - lowest >= span) return;
        const auto at = static_cast<size_t>(k - lowest);
        if (!listed[at]) return;
        listed[at] = false;
        sorted.push_back(k);
    };
    if (descending)
        std::for_each(order->rbegin(), order->rend(), take);
    else
        std::for_each(order->begin(), order->end(), take);
    if (sorted.size() != keys.size()) return std::nullopt;
    return sorted;
}

}  // namespace

bool isCustomerColumn(const QString& column) { return kColumns.contains(column); }

std::vector<qint64> sortKeysByColumn(Connection& connection, const std::vector<qint64>& keys,
                                     const QString& column, bool descending) {
    if (!isCustomerColumn(column))
        throw StoreError(QStringLiteral("no such column: %1").arg(column));
    if (auto kept = sortByKeptKeys(connection, keys, column, descending)) return *kept;
    std::vector<qint64> sorted = keys;
    if (column == QStringView(kKeyColumn)) {
        std::sort(sorted.begin(), sorted.end());
    } else {
        Ranking ranking;
        std::vector<std::pair<int, qint64>> order;
        {
            QMutexLocker lock(&collator().mutex);
            order = readColumn(connection, keys, column, ranking);
        }
        const std::vector<int> rank = ranking.ranks();
        for (auto& entry : order) entry.first = rank[static_cast<size_t>(entry.first)];
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = order[i].second;
    }
    if (descending) std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace corvane
