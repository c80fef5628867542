#pragma once

#include <atomic>

namespace corvane {

// The state of a long store operation, shared between the thread that runs it
// and the window that shows it: how far it got, in thousandths, and whether
// the user asked to stop. An operation that sees the request stops and leaves
// everything as it was.
class WorkProgress {
public:
    void setPermille(int value) { permille_.store(value, std::memory_order_relaxed); }
    int permille() const { return permille_.load(std::memory_order_relaxed); }
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<int> permille_{0};
    std::atomic<bool> cancelled_{false};
};

}  // namespace corvane
