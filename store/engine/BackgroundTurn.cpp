/*
 * A flag guarded by one mutex marks the running turn; new turns and blocked statements wait on the
 * same condition variable until it clears, hence notify_all.
 */
#include "BackgroundTurn.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane::engine {

namespace {

std::mutex turnMutex;
std::condition_variable turnEnded;
bool turnRunning = false;
std::thread::id turnHolder;
quint64 begun = 0;

}  // namespace

// A thread holding a turn must not begin another: it would wait for itself.
BackgroundTurn::BackgroundTurn() {
    std::unique_lock lock(turnMutex);
    // One background writer at a time.
    turnEnded.wait(lock, [] { return !turnRunning; });
    turnRunning = true;
    turnHolder = std::this_thread::get_id();
    ++begun;
}

BackgroundTurn::~BackgroundTurn() {
    {
        std::lock_guard lock(turnMutex);
        turnRunning = false;
        turnHolder = {};
    }
    turnEnded.notify_all();
}

quint64 turnsBegun() {
    std::lock_guard lock(turnMutex);
    return begun;
}

bool waitForTurnToEnd(quint64 begunBefore) {
    std::unique_lock lock(turnMutex);
    // The worker's own statements never wait for its own turn.
    if (turnRunning && turnHolder == std::this_thread::get_id()) return false;
    // Taken before the wait: with begunBefore 4 and begun 5, a turn already over still counts.
    const bool blamed = turnRunning || begun != begunBefore;
    turnEnded.wait(lock, [] { return !turnRunning; });
    return blamed;
}

}  // namespace corvane::engine
