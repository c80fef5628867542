#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QWidget;

namespace corvane {

class Connection;

// Brings the search index up to date at log-in with the records changed since
// it last saw them (by another tool too): with a progress dialog that shows
// once that takes a while and can be cancelled. Returns whether the file still
// needs its index built (none, an outdated one, or a build under way).
// Failures propagate.
bool searchIndexNeedsBuild(QWidget* parent, Connection& connection);

// Builds the search index in the background: a worker thread with a
// connection of its own takes the records in by short steps (see
// search::beginBuild), so the list is shown and used at once. Until the index
// is done the filter reads the records; changes made meanwhile are noted and
// kept. Stopped (closing the window, or before the file is compacted or
// replaced), the build goes on from where it was at the next start.
class SearchIndexBuild : public QObject {
    Q_OBJECT
public:
    explicit SearchIndexBuild(QObject* parent = nullptr);
    ~SearchIndexBuild() override;

    // Starts building the index of `databaseFile`, or goes on with a build
    // under way; nothing when one is running. Returns at once.
    void start(const QString& databaseFile, const QString& databasePassword);
    // Stops after the step in hand (a fraction of a second). Returns whether
    // a build was running.
    bool stop();
    bool isRunning() const { return thread_ != nullptr; }

    // For tests: asked on the worker thread before each step; the build waits
    // (and may be stopped meanwhile) while it says no.
    void setStepGate(std::function<bool()> mayStep) { mayStep_ = std::move(mayStep); }

    // "正在建立搜索索引… 37%" while it runs.
    static QString progressText(int percent);

signals:
    // The share done, 0–99, whenever it changes.
    void progressed(int percent);
    // The build ended: done, stopped, or failed with `failure` (empty
    // otherwise).
    void ended(bool built, const QString& failure);

private:
    void run(Connection& connection);
    void finishThread();

    std::function<bool()> mayStep_;
    std::unique_ptr<Connection> connection_;
    QThread* thread_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> percent_{-1};
    bool built_ = false;
    QString failure_;
};

}  // namespace corvane
