/*
 * Orders record keys by the text of one column under ICU's Chinese collation. sortKeysByColumn()
 * checks the column name, reads the texts with columnTexts(), and gets one byte key per distinct
 * text from the shared collator while holding its mutex. Those become integer ranks, and the
 * records are sorted as pairs of rank and key. The key column skips all this and is sorted as
 * numbers.
 */
#include "SortKeys.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <memory>
#include <string>

#include "Connection.h"
#include "Error.h"
#include "KeyListing.h"

namespace corvane {

namespace {

// A column name is pasted into the SQL text because it cannot be bound as a value; only names in
// this list get that far.
const QStringList kColumns = {
    QStringLiteral("序号"),     QStringLiteral("客户名称"), QStringLiteral("联系人"),
    QStringLiteral("联系方式"), QStringLiteral("职位"),     QStringLiteral("客户渠道"),
    QStringLiteral("类型"),     QStringLiteral("企业类别"), QStringLiteral("行业类别"),
    QStringLiteral("编辑时间"), QStringLiteral("级别"),     QStringLiteral("备注"),
};

// ICU's collator for Chinese: made once (it takes a while), used under a lock
// since a collator is not to be shared between threads unguarded.
class ChineseCollator {
public:
    ChineseCollator() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale("zh"), status));
        // Without a collator, sortKey() falls back to UTF-8 bytes, so sorting still works but in
        // code point order.
        if (U_FAILURE(status)) collator_.reset();
    }

    std::string sortKey(const QString& text) {
        if (!collator_) return text.toStdString();
        const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
        std::string key(64, '\0');
        int32_t n = collator_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()),
                                          static_cast<int32_t>(key.size()));
        // getSortKey() returns the length it needs even when the buffer is too short: for 90 bytes
        // the first call only measures and the second fills.
        if (n > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(n));
            n = collator_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
        }
        key.resize(static_cast<size_t>(std::max(0, n)));
        return key;
    }

    QMutex mutex;

private:
    std::unique_ptr<icu::Collator> collator_;
};

ChineseCollator& collator() {
    // Built on first use; the language makes that step thread-safe, while the mutex covers later
    // use.
    static ChineseCollator instance;
    return instance;
}

// The column's text for each key (rows of a key that has gone stay empty).
std::vector<QString> columnTexts(Connection& c, const std::vector<qint64>& keys,
                                 const QString& column) {
    std::vector<QString> texts(keys.size());
    const qint64 total = c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                             .value_or(QString())
                             .toLongLong();
    // In a table of 8000 records, up to 999 keys are looked up singly; from 1000 on, one pass over
    // the table is made.
    if (static_cast<qint64>(keys.size()) * 8 < total) {
        // A few keys: read each record.
        Statement one(c, QStringLiteral("SELECT %1 FROM MyTable WHERE 序号 = ?").arg(column));
        for (size_t i = 0; i < keys.size(); ++i) {
            // SQLite takes no new binding on a stepped statement until it is reset.
            one.reset();
            one.bindInt64(1, keys[i]);
            if (one.step()) texts[i] = one.text(0);
        }
        one.reset();
        return texts;
    }
    // Most of the table: one pass (the engine may read a small index instead).
    QHash<qint64, qsizetype> at;
    at.reserve(static_cast<qsizetype>(keys.size()));
    // Keeps one position per key, so the keys are expected to be distinct.
    for (size_t i = 0; i < keys.size(); ++i) at.insert(keys[i], static_cast<qsizetype>(i));
    Statement all(c, QStringLiteral("SELECT 序号, %1 FROM MyTable").arg(column));
    while (all.step()) {
        const auto it = at.constFind(all.int64(0));
        if (it != at.constEnd()) texts[static_cast<size_t>(*it)] = all.text(1);
    }
    return texts;
}

}  // namespace

bool isCustomerColumn(const QString& column) { return kColumns.contains(column); }

std::vector<qint64> sortKeysByColumn(Connection& connection, const std::vector<qint64>& keys,
                                     const QString& column, bool descending) {
    if (!isCustomerColumn(column))
        throw StoreError(QStringLiteral("no such column: %1").arg(column));
    std::vector<qint64> sorted = keys;
    if (column == QStringView(kKeyColumn)) {
        std::sort(sorted.begin(), sorted.end());
    } else {
        const std::vector<QString> texts = columnTexts(connection, keys, column);
        // Each distinct text is ranked once: many records share a text.
        QHash<QString, int> rankOf;
        std::vector<std::pair<std::string, QString>> distinct;
        {
            QMutexLocker lock(&collator().mutex);
            for (const QString& t : texts) {
                if (rankOf.contains(t)) continue;
                // The 0 only marks the text as seen; its rank is set after sorting.
                rankOf.insert(t, 0);
                distinct.emplace_back(collator().sortKey(t), t);
            }
        }
        std::sort(distinct.begin(), distinct.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Texts the collation takes as equal share a rank.
        int rank = 0;
        // Sorted keys A, A, B give ranks 0, 0, 1.
        for (size_t i = 0; i < distinct.size(); ++i) {
            if (i > 0 && distinct[i].first != distinct[i - 1].first) ++rank;
            rankOf[distinct[i].second] = rank;
        }
        std::vector<std::pair<int, qint64>> order(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) order[i] = {rankOf.value(texts[i]), keys[i]};
        // Equal ranks fall back to the key: (1,7), (0,9), (1,3) yields 9, 3, 7. Descending
        // reverses the whole result, ties included, to 7, 3, 9.
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < keys.size(); ++i) sorted[i] = order[i].second;
    }
    if (descending) std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace corvane
