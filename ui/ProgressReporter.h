#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

namespace corvane {

// Progress of long work done on the window's thread: after half a second a
// dialog shows the percentage and a 取消 button, and events keep flowing so
// that the window never looks frozen. advance() says whether to go on.
class ProgressReporter {
public:
    ProgressReporter(QWidget* owner, const QString& caption, const QString& label);
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // `done` of `total` steps; false once the user has pressed 取消. The last
    // step always shows.
    bool advance(qint64 done, qint64 total);
    // The same, with a label that tells more than the percentage (the rows
    // read so far, …) in place of the one given at the start.
    bool advance(qint64 done, qint64 total, const QString& label);
    bool cancelled() const { return cancelled_; }

    // The dialog appears only for work that lasts longer than this.
    static constexpr int kShowAfterMs = 500;

private:
    bool due(qint64 done, qint64 total);
    bool show(qint64 done, qint64 total);

    QWidget* owner_;
    QString caption_;
    QString label_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer started_;
    QElapsedTimer lastUpdate_;
    bool cancelled_ = false;
};

}  // namespace corvane
