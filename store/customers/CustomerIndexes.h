#pragma once

#include <QStringList>
#include <functional>

namespace corvane {

class Connection;

namespace customerindexes {

// The statements of the customer table's indexes (those a first start makes
// with the tables) whose index the file lacks. Files made by earlier versions
// have none or only some of them.
QStringList missing(Connection& connection);

// Now and then while the engine builds the indexes: how many of how many are
// done. Returning false stops the work.
using Progress = std::function<bool(int done, int total)>;

// Creates the indexes the file lacks; quick when it has them all. Stopped by
// `progress`, it keeps the indexes already made, drops the one it was making,
// and returns false.
bool createMissing(Connection& connection, const Progress& progress = {});

}  // namespace customerindexes
}  // namespace corvane
