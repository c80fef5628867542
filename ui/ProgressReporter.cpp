#include "ProgressReporter.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace corvane {

namespace {

// Updates closer together than this are not worth an event round.
constexpr int kUpdateEveryMs = 40;
constexpr int kScale = 1000;  // the dialog counts in thousandths

}  // namespace

ProgressReporter::ProgressReporter(QWidget* owner, const QString& caption, const QString& label)
    : owner_(owner), caption_(caption), label_(label) {
    started_.start();
    lastUpdate_.start();
}

ProgressReporter::~ProgressReporter() { delete dialog_; }

bool ProgressReporter::advance(qint64 done, qint64 total) {
    return due(done, total) ? show(done, total) : !cancelled_;
}

bool ProgressReporter::advance(qint64 done, qint64 total, const QString& label) {
    if (!due(done, total)) return !cancelled_;
    if (label != label_) {
        label_ = label;
        if (dialog_) dialog_->setLabelText(label_);
    }
    return show(done, total);
}

bool ProgressReporter::due(qint64 done, qint64 total) {
    if (cancelled_) return false;
    if (done < total && lastUpdate_.elapsed() < kUpdateEveryMs) return false;
    lastUpdate_.restart();
    return true;
}

bool ProgressReporter::show(qint64 done, qint64 total) {
    if (!dialog_ && started_.elapsed() >= kShowAfterMs) {
        dialog_ = new QProgressDialog(label_, QStringLiteral("取消"), 0, kScale, owner_);
        dialog_->setObjectName(QStringLiteral("ProgressDialog"));
        dialog_->setWindowTitle(caption_);
        dialog_->setAccessibleName(caption_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }
    if (dialog_) {
        const int value = total > 0 ? static_cast<int>(done * kScale / total) : 0;
        dialog_->setValue(qBound(0, value, kScale));
    }
    // Until the dialog shows (and, being modal, keeps the user's hands off the
    // window) clicks and keys wait: no other command may run in the middle.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    if (dialog_ && dialog_->wasCanceled()) cancelled_ = true;
    return !cancelled_;
}

}  // namespace corvane
