#pragma once

#include "CustomerView.h"
#include "Query.h"

namespace corvane::team {

class TeamConnection;

// The key view of a listing of the team server's customers: the same keys,
// in the same order, that customerView() gives for the same records in a
// file. The filter's records come from the server's index (teamMatchingKeys),
// kept in the listing's order; the sort orders them (teamSortedKeys). An
// empty view when `viewSettings` neither filters nor sorts. The view reads
// through `connection` whenever it runs; failures throw TeamError.
Query::KeyView teamCustomerView(TeamConnection& connection,
                                const CustomerViewSettings& viewSettings);

}  // namespace corvane::team
