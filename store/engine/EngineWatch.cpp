/*
 * Counts instructions through SQLite's progress handler, of which a connection has just one, so a
 * second watch on the same connection displaces the first.
 */
#include "EngineWatch.h"

#include <sqlite3.h>

namespace corvane::engine {

EngineWatch::EngineWatch(sqlite3* db, int steps, GoOn goOn)
    : db_(db), steps_(steps), goOn_(std::move(goOn)) {
    if (goOn_) sqlite3_progress_handler(db_, steps_, &EngineWatch::onSteps, this);
}

EngineWatch::~EngineWatch() {
    if (goOn_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int EngineWatch::onSteps(void* watch) {
    auto* self = static_cast<EngineWatch*>(watch);
    // With steps_ at 1000, the third call reports 3000.
    self->done_ += self->steps_;
    return self->goOn_(self->done_) ? 0 : 1;
}

}  // namespace corvane::engine
