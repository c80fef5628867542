#pragma once

class QString;
class QWidget;

namespace corvane {

class Connection;

// Before sorting by `column`: when its kept collation keys need long work
// (a file that has none yet, one made under another ICU, many records changed
// by another tool), does it with a progress dialog that shows once it takes a
// while and can be cancelled. Cancelled, the file stays as it was and the
// sort reads and collates the names itself, as slowly as before.
void prepareSortKeys(QWidget* parent, Connection& connection, const QString& column);

}  // namespace corvane
