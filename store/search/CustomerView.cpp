/*
 * Builds the function that turns a listing's keys into the keys to show. Each run asks the search
 * index for the matching keys, keeps the listed ones among them and then sorts what is left.
 */
#include "CustomerView.h"

#include <algorithm>

#include "SearchIndex.h"
#include "SortKeys.h"

namespace corvane {

namespace {

// The listed keys that are among `matches` (ascending), in the listed order.
std::vector<qint64> keepMatching(const std::vector<qint64>& listed,
                                 const std::vector<qint64>& matches) {
    std::vector<qint64> shown;
    if (matches.empty()) return shown;
    shown.reserve(std::min(listed.size(), matches.size()));
    // A bit per key when the keys are not too far apart: one look-up each.
    const qint64 low = matches.front();
    // For matches from 100 to 250 the span is 151, and key 180 sets bit 80. The limit of
    // 67,108,864 bits keeps the table at about 8 MiB.
    const qint64 span = matches.back() - low + 1;
    if (low >= 0 && span <= qint64(64) * 1024 * 1024) {
        std::vector<bool> hit(static_cast<size_t>(span));
        for (const qint64 k : matches) hit[static_cast<size_t>(k - low)] = true;
        for (const qint64 k : listed)
            if (k >= low && k - low < span && hit[static_cast<size_t>(k - low)]) shown.push_back(k);
    } else {
        // Relies on matches being ascending, as do front() and back() above.
        for (const qint64 k : listed)
            if (std::binary_search(matches.begin(), matches.end(), k)) shown.push_back(k);
    }
    return shown;
}

}  // namespace

Query::KeyView customerView(Connection& connection, const CustomerViewSettings& viewSettings) {
    if (!viewSettings.active()) return {};
    // The settings are copied into the view but the connection is only pointed to, so it must
    // outlive the view.
    Connection* c = &connection;
    return [c, viewSettings](const Query::Listing& listing) {
        const std::vector<qint64>& listed = listing.keys();
        std::vector<qint64> shown =
            viewSettings.filtered()
                ? keepMatching(listed, search::matchingKeys(*c, viewSettings.filterText))
                : listed;
        // Sorting after the filter means only the kept keys are sorted.
        if (viewSettings.sorted())
            shown = sortKeysByColumn(*c, shown, viewSettings.sortColumn, viewSettings.descending);
        return shown;
    };
}

}  // namespace corvane
