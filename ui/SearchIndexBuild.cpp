#include "SearchIndexBuild.h"

#include <sqlite3.h>

#include <QThread>
#include <chrono>
#include <thread>

#include "BackgroundTurn.h"
#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "ProgressReporter.h"
#include "SearchIndex.h"

namespace corvane {

namespace {

// Records per step: a step takes a tenth of a second or so, which is as long
// as a change of the window may have to wait for it.
constexpr qint64 kRecordsPerStep = 1024;

// Between steps the window's statements that waited for one get in first.
constexpr auto kPauseBetweenSteps = std::chrono::milliseconds(5);
// When the window holds the file (a transaction of its own), the build tries
// again after this.
constexpr auto kPauseWhenLocked = std::chrono::milliseconds(10);

}  // namespace

bool searchIndexNeedsBuild(QWidget* parent, Connection& connection) {
    ProgressReporter progress(parent, QStringLiteral("建立索引"),
                              QStringLiteral("正在更新客户搜索索引…"));
    const search::BuildProgress advance = [&](qint64 done, qint64 total) {
        return progress.advance(done, total);
    };
    const search::IndexState state = search::catchUp(connection, advance);
    // Cancelled, the notes stay and the filter reads those records: the
    // index itself is whole.
    if (progress.cancelled()) return false;
    return state != search::IndexState::Current;
}

SearchIndexBuild::SearchIndexBuild(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("searchIndexBuild"));
}

SearchIndexBuild::~SearchIndexBuild() { stop(); }

QString SearchIndexBuild::progressText(int percent) {
    return QStringLiteral("正在建立搜索索引… %1%").arg(percent);
}

void SearchIndexBuild::start(const QString& databaseFile, const QString& databasePassword) {
    if (thread_) return;
    // Opened (and keyed) here, on the window's thread: two connections of the
    // shared cache must not derive their keys at the same time.
    connection_ = std::make_unique<Connection>(QStringLiteral("SearchIndexBuild"));
    configureConnection(*connection_, databaseFile, databasePassword);
    connection_->setOpenMode(Connection::OpenMode::ExistingOnly);
    connection_->setObserved(false);
    connection_->open();
    stopping_ = false;
    percent_ = -1;
    built_ = false;
    failure_.clear();
    thread_ = QThread::create([this] { run(*connection_); });
    connect(thread_, &QThread::finished, this, [this] { finishThread(); });
    thread_->start(QThread::LowPriority);
}

bool SearchIndexBuild::stop() {
    if (!thread_) return false;
    stopping_ = true;
    thread_->wait();
    finishThread();
    return true;
}

void SearchIndexBuild::finishThread() {
    if (!thread_) return;
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    connection_.reset();
    emit ended(built_, failure_);
}

void SearchIndexBuild::run(Connection& connection) {
    // One step in a turn of its own; the window holding the file makes it
    // give way and try again. False when stopped meanwhile.
    const auto inTurn = [this](const std::function<void()>& step) {
        while (mayStep_ && !mayStep_()) {
            if (stopping_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (!stopping_) {
            {
                engine::BackgroundTurn turn;
                try {
                    step();
                    return true;
                } catch (const StoreError& e) {
                    if (e.code() != SQLITE_LOCKED) throw;
                }
            }
            std::this_thread::sleep_for(kPauseWhenLocked);
        }
        return false;
    };
    try {
        bool building = false;
        if (!inTurn(
                [&] { building = search::indexState(connection) == search::IndexState::Building; }))
            return;
        if (!building && !inTurn([&] { search::beginBuild(connection); })) return;
        for (;;) {
            search::BuildStep step;
            if (!inTurn([&] { step = search::continueBuild(connection, kRecordsPerStep); })) return;
            if (step.finished) break;
            const int percent =
                step.total > 0
                    ? static_cast<int>(std::min<qint64>(99, step.done * 100 / step.total))
                    : 0;
            if (percent_.exchange(percent) != percent) emit progressed(percent);
            std::this_thread::sleep_for(kPauseBetweenSteps);
        }
        built_ = true;
    } catch (const Error& e) {
        failure_ = e.message();
    } catch (const std::exception& e) {
        failure_ = QString::fromLocal8Bit(e.what());
    }
}

}  // namespace corvane
