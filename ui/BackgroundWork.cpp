/*
 * Runs the work on its own thread while the calling thread pumps events, and returns once that
 * thread has ended. The progress object links the two sides: the work's permille is polled from
 * it, and the cancel button sets its flag. An exception from the work is parked in a shared
 * pointer, which is read only after the thread was waited for.
 */
#include "BackgroundWork.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

#include "WorkProgress.h"

namespace corvane {

bool runInBackground(QWidget* owner, const QString& label,
                     const std::function<void(WorkProgress& progress)>& work) {
    WorkProgress progress;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QWidget* window = owner ? owner->window() : nullptr;
    // The earlier setting is remembered so that a window whose updates were already off stays that
    // way afterwards.
    const bool updates = window && window->updatesEnabled();
    if (window) window->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);

    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000, window);
    dialog.setObjectName(QStringLiteral("progressDialog"));
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { progress.cancel(); });

    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The cap keeps the bar short of its maximum of 1000 while the thread runs: a permille of
        // 1000 shows as 999. After a cancel the dialog is left alone.
        if (!progress.cancelled()) dialog.setValue(std::min(progress.permille(), 999));
    });
    tick.start();
    thread->start();
    // Until the dialog shows (and blocks the other windows itself), clicks and
    // keys wait: nothing may start another command meanwhile.
    while (!thread->isFinished()) {
        const QEventLoop::ProcessEventsFlags flags =
            dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        // This sleeps until an event arrives; the 50 ms tick guarantees one, so the thread's end
        // is noticed promptly.
        loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    tick.stop();
    thread->wait();
    dialog.hide();

    QGuiApplication::restoreOverrideCursor();
    if (window) window->setUpdatesEnabled(updates);
    // After a cancel an exception from the work is dropped, and the caller just gets false.
    if (failure && !progress.cancelled()) std::rethrow_exception(failure);
    return !progress.cancelled();
}

}  // namespace corvane
