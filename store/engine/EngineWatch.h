#pragma once

#include <QtGlobal>
#include <functional>

struct sqlite3;

namespace corvane::engine {

// Follows the statements that run on `db` while it lives: every `steps` of
// the engine's instructions it calls `goOn` with the count of instructions
// run since it was made. A false answer stops the running statement, which
// then fails with SQLITE_INTERRUPT. It is uninstalled when it goes, however
// the work ended. An empty `goOn` follows nothing.
class EngineWatch {
public:
    using GoOn = std::function<bool(qint64 steps)>;

    EngineWatch(sqlite3* db, int steps, GoOn goOn);
    ~EngineWatch();
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

private:
    static int onSteps(void* watch);

    sqlite3* db_;
    int steps_;
    qint64 done_ = 0;
    GoOn goOn_;
};

}  // namespace corvane::engine
