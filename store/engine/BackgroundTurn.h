#pragma once

#include <QtGlobal>

namespace corvane::engine {

// Work that a worker thread writes through a connection of its own to the
// shared cache (the search index built in the background) takes turns with
// the window's connections. The worker holds a turn for each short
// transaction and, when the cache is locked, gives the turn up at once
// (rolling back) rather than wait while holding it. A statement of another
// thread that finds the cache locked by it meanwhile waits for the turn to
// end and runs again: a moment's wait instead of a "database table is
// locked" failure, and never a deadlock.
class BackgroundTurn {
public:
    BackgroundTurn();
    ~BackgroundTurn();
    BackgroundTurn(const BackgroundTurn&) = delete;
    BackgroundTurn& operator=(const BackgroundTurn&) = delete;
};

// How many turns have begun so far: taken before a statement runs, so that a
// turn that began and ended meanwhile is not missed.
quint64 turnsBegun();

// For a statement that failed because the cache was locked: when a turn of
// another thread runs now, waits for its end; true when a turn ran since
// `begunBefore` (turnsBegun() before the statement started), so the statement
// may run again. False when no turn is to blame: the failure stands.
bool waitForTurnToEnd(quint64 begunBefore);

}  // namespace corvane::engine
