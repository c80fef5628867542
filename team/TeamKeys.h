#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace corvane::team {

// Keys as one statement value the server reads as bigint[].
inline QString keyArray(const std::vector<qint64>& keys) {
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys) texts << QString::number(key);
    return u'{' + texts.join(u',') + u'}';
}

// A set of keys asked about once per row read: a bit per key over their
// range when they lie close enough together, else a sorted copy.
class KeySet {
public:
    explicit KeySet(const std::vector<qint64>& keys) {
        if (keys.empty()) return;
        const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
        if (*low >= 0 && *high - *low < kMaxSpan) {
            low_ = *low;
            bits_.assign(size_t(*high - *low + 1), false);
            for (const qint64 key : keys) bits_[size_t(key - low_)] = true;
        } else {
            sorted_ = keys;
            std::sort(sorted_.begin(), sorted_.end());
        }
    }

    bool contains(qint64 key) const {
        if (!bits_.empty())
            return key >= low_ && key - low_ < qint64(bits_.size()) && bits_[size_t(key - low_)];
        return std::binary_search(sorted_.begin(), sorted_.end(), key);
    }

private:
    static constexpr qint64 kMaxSpan = qint64(64) * 1024 * 1024;
    qint64 low_ = 0;
    std::vector<bool> bits_;
    std::vector<qint64> sorted_;
};

}  // namespace corvane::team
