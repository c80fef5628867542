/*
 * Builds a function that narrows and orders a listing's keys. Each run filters first and then
 * sorts only the keys that remain, querying the server anew.
 */
#include "TeamCustomerView.h"

#include "TeamFilter.h"
#include "TeamKeys.h"
#include "TeamSort.h"

namespace corvane::team {

namespace {

// The listed keys that are among `matches`, in the listed order.
std::vector<qint64> keepMatching(const std::vector<qint64>& listed,
                                 const std::vector<qint64>& matches) {
    std::vector<qint64> shown;
    if (matches.empty()) return shown;
    // The order comes from `listed`, not `matches`: listed 5, 2, 9 with matches 2, 5 gives 5, 2.
    const KeySet matching(matches);
    for (const qint64 key : listed)
        if (matching.contains(key)) shown.push_back(key);
    return shown;
}

}  // namespace

Query::KeyView teamCustomerView(TeamConnection& connection,
                                const CustomerViewSettings& viewSettings) {
    if (!viewSettings.active()) return {};
    // The view keeps this pointer, so the connection must outlive it; the settings are copied.
    TeamConnection* c = &connection;
    return [c, viewSettings](const Query::Listing& listing) {
        const std::vector<qint64>& listed = listing.keys();
        std::vector<qint64> shown =
            viewSettings.filtered()
                ? keepMatching(listed, teamMatchingKeys(*c, viewSettings.filterText))
                : listed;
        if (viewSettings.sorted())
            shown = teamSortedKeys(*c, shown, viewSettings.sortColumn, viewSettings.descending);
        return shown;
    };
}

}  // namespace corvane::team
