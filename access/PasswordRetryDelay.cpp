/*
 * Turns a count of refused passwords into a wait before the next prompt. The caller reports each
 * outcome through refused() or accepted() and calls waitBeforePrompt() before asking again. That
 * call works out what is left from the clock and hands it to the waiter, by default a countdown
 * box.
 */
#include "PasswordRetryDelay.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "ModalScript.h"

namespace corvane {

namespace {

qint64 monotonicMilliseconds() {
    static QElapsedTimer started;
    // Started by the first call, which reads about 0; only differences between readings matter.
    if (!started.isValid()) started.start();
    return started.elapsed();
}

QString countdownText(int seconds) {
    return QStringLiteral("管理密码验证失败。为防止猜测密码，请等待 %1 秒后再输入。").arg(seconds);
}

}  // namespace

bool showRetryCountdown(int seconds) {
    QDialog box(dialogOwner());
    box.setWindowTitle(applicationTitle());
    box.setModal(true);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(countdownText(seconds), &box);
    label->setAccessibleName(QStringLiteral("等待时间"));
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &box);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);

    int left = seconds;
    QTimer tick;
    tick.setInterval(1000);
    // The captured locals outlive the ticking because exec() below blocks until the box closes.
    // With 2 seconds, the first tick shows 1 and the second accepts.
    QObject::connect(&tick, &QTimer::timeout, &box, [&] {
        if (--left <= 0) {
            box.accept();
            return;
        }
        label->setText(countdownText(left));
    });
    tick.start();
    return box.exec() == QDialog::Accepted;
}

PasswordRetryDelay::PasswordRetryDelay() {
    setClock({});
    setWaiter({});
}

void PasswordRetryDelay::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock(monotonicMilliseconds);
}

void PasswordRetryDelay::setWaiter(Waiter waiter) {
    if (waiter) {
        waiter_ = std::move(waiter);
        return;
    }
    // Scripted tests stand in for the user and do not sit out the wait; those
    // about the wait give a waiter of their own.
    waiter_ = [](int seconds) { return ModalScript::active() || showRetryCountdown(seconds); };
}

PasswordRetryDelay& PasswordRetryDelay::forPasswordChange() {
    static PasswordRetryDelay delay;
    return delay;
}

void PasswordRetryDelay::refused() {
    ++refusals_;
    refusedAt_ = clock_();
}

// The old refusal time can stay: with a delay of 0 it lies in the past and leaves nothing to wait.
void PasswordRetryDelay::accepted() { refusals_ = 0; }

int PasswordRetryDelay::delayAfterRefusals() const {
    if (refusals_ <= 0) return 0;
    if (refusals_ > 5) return kMaxSeconds;  // 2^5 = 32 is past the cap already
    // The first refusal gives 1 << 0 = 1 second, the third 4 and the fifth 16.
    return qMin(1 << (refusals_ - 1), kMaxSeconds);
}

int PasswordRetryDelay::remainingSeconds() const {
    const qint64 left = refusedAt_ + qint64(delayAfterRefusals()) * 1000 - clock_();
    // Rounding up keeps the prompt from coming early: 2001 ms left becomes 3000 / 1000 = 3
    // seconds.
    return left <= 0 ? 0 : int((left + 999) / 1000);
}

bool PasswordRetryDelay::waitBeforePrompt() {
    const int seconds = remainingSeconds();
    if (seconds <= 0) return true;
    return waiter_(seconds);
}

}  // namespace corvane
