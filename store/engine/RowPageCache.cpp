/*
 * Keeps pages in a list ordered by last use: a hit moves its node to the front, an insertion drops
 * nodes from the back until a place is free.
 */
#include "RowPageCache.h"

namespace corvane {

const RowPageCache::Page* RowPageCache::find(int page) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->first != page) continue;
        if (it != pages_.begin()) pages_.splice(pages_.begin(), pages_, it);
        return &pages_.front().second;
    }
    return nullptr;
}

const RowPageCache::Page& RowPageCache::insert(int page, Page rows) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->first == page) {
            pages_.erase(it);
            break;
        }
    }
    while (!pages_.empty() && static_cast<int>(pages_.size()) >= capacity_) pages_.pop_back();
    pages_.emplace_front(page, std::move(rows));
    // Valid until this page is replaced, evicted or cleared; list nodes keep their address when
    // spliced.
    return pages_.front().second;
}

}  // namespace corvane
