#pragma once

#include <QString>

namespace corvane {

// The system-wide guard that keeps a second instance from running: an
// exclusive lock on a file named after the product title in the user's
// runtime folder. The lock belongs to the open file, so the system drops it
// when the process ends, however it ends.
class SingleInstanceGuard {
public:
    enum class Outcome { Acquired, AlreadyRunning, Unavailable };

    // Tries to take the guard "<folder>/<name>.lock"; an empty folder means the
    // user's runtime folder.
    explicit SingleInstanceGuard(const QString& name, const QString& folder = QString());
    // The program keeps its guard for its whole life; tests may drop theirs.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    Outcome outcome() const { return outcome_; }
    static QString defaultFolder();

private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Unavailable;
};

}  // namespace corvane
