#pragma once

class QWidget;

namespace corvane {

class Connection;

// Gives a database file the search index when it has none (a file made before
// it) or an outdated one: built with a progress dialog that shows once the
// build takes a while and can be cancelled. A cancelled build leaves the file
// as it was; the filter then reads the records, and the next start offers the
// build again. Failures propagate.
void ensureSearchIndex(QWidget* parent, Connection& connection);

}  // namespace corvane
