#pragma once

class QWidget;

namespace corvane {

class Connection;

// Brings the search index up to date with the records changed since it last
// saw them (by another tool too), and gives a database file the index when it has none (a file made
// before it) or an outdated one: built with a progress dialog that shows once the build takes a
// while and can be cancelled. A cancelled build leaves the file as it was; the filter then reads
// the records, and the next start offers the build again. Failures propagate.
void ensureSearchIndex(QWidget* parent, Connection& connection);

}  // namespace corvane
