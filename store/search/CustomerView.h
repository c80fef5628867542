#pragma once

#include <QString>
#include <optional>

#include "Query.h"

namespace corvane {

class Connection;

// What the grid shows of a listing: the records that match a filter text, in
// the listing's order or sorted by a column.
struct CustomerViewSettings {
    QString filterText;  // no filter when empty or blank
    QString sortColumn;  // no sort when empty
    bool descending = false;

    bool filtered() const { return !filterText.trimmed().isEmpty(); }
    bool sorted() const { return !sortColumn.isEmpty(); }
    bool active() const { return filtered() || sorted(); }
};

// The key view that shows `viewSettings` (see Query::setKeyView); an empty view when
// the viewSettings neither filters nor sorts, so the listing shows exactly as its
// statement lists it. The view reads through `connection` whenever it runs.
Query::KeyView customerView(Connection& connection, const CustomerViewSettings& viewSettings);

}  // namespace corvane
