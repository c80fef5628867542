#pragma once

#include <QString>

namespace corvane {

// True when the database file holds a database to open, so that the start is
// a later one. No file, an empty one, or what an interrupted first start left
// (no administrator table, no row) make a first start; a file that holds data, or that
// cannot be looked into (no key, a wrong key, a damaged file), is never taken
// for a new one.
bool databaseIsInPlace(const QString& databaseFile);

}  // namespace corvane
