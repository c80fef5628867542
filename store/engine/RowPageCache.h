#pragma once

#include <QStringList>
#include <list>
#include <vector>

namespace corvane {

// The texts of a few pages of listed rows, the least recently used page going
// first when a new one comes in. Keeps memory bounded however long the list is
// and however long its texts are.
class RowPageCache {
public:
    using Page = std::vector<QStringList>;  // one list of field texts per row

    explicit RowPageCache(int capacity) : capacity_(capacity) {}

    // The page, made the most recently used; nullptr when not cached.
    const Page* find(int page);
    const Page& insert(int page, Page rows);
    void clear() { pages_.clear(); }
    int size() const { return static_cast<int>(pages_.size()); }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::list<std::pair<int, Page>> pages_;  // most recently used first
};

}  // namespace corvane
