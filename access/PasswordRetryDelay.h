#pragma once

#include <QString>
#include <functional>

namespace corvane {

// Slows down guessing of the administrator password in the password change:
// after each refused entry the next prompt comes only after a growing wait,
// 1 s, 2 s, 4 s … at most 30 s, counted from the refusal and shown to the
// user as it runs down. An accepted entry starts the count afresh.
class PasswordRetryDelay {
public:
    static constexpr int kMaxSeconds = 30;

    // Milliseconds since some fixed point; a wait shown for `seconds`, which
    // returns false when the user gave up waiting. Both can be replaced.
    using Clock = std::function<qint64()>;
    using Waiter = std::function<bool(int seconds)>;

    PasswordRetryDelay();

    void refused();
    void accepted();
    int refusals() const { return refusals_; }

    // The wait the next refusal would ask for, in seconds (0 before any).
    int delayAfterRefusals() const;
    // Seconds still to wait before the next prompt (rounded up; 0 when none).
    int remainingSeconds() const;
    // Waits what remains, through the waiter; false when the user gave up.
    bool waitBeforePrompt();

    // The one delay of the process's password change.
    static PasswordRetryDelay& forPasswordChange();
    // Test seams: an empty function brings the real one back.
    void setClock(Clock clock);
    void setWaiter(Waiter waiter);

private:
    Clock clock_;
    Waiter waiter_;
    int refusals_ = 0;
    qint64 refusedAt_ = 0;
};

// The real waiter: a small modal box that counts the seconds down (the
// window keeps painting meanwhile) with a 取消 button.
bool showRetryCountdown(int seconds);

}  // namespace corvane
