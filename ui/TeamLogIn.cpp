/*
 * Runs the blocking connection attempt on a worker thread while a local event loop keeps the
 * caller's thread responsive, then hands over the connection or rethrows the worker's exception.
 */
#include "TeamLogIn.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

#include "TeamConnection.h"
#include "TeamSettings.h"

namespace corvane {

std::unique_ptr<team::TeamConnection> connectToTeamServer(const team::TeamSettings& settings,
                                                          const QByteArray& password) {
    QEventLoop loop;
    std::unique_ptr<team::TeamConnection> connection;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            connection = std::make_unique<team::TeamConnection>(settings, password);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so quit runs in the loop's own thread and still takes effect if the worker
        // finishes before exec has begun.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input waits: nothing may act on the window before the log-in is done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Joined before failure and connection are read, since the worker writes both.
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return connection;
}

QString teamCaption(const team::TeamConnection& connection) {
    return QStringLiteral("团队：%1@%2/%3")
        .arg(connection.user(), connection.host(), connection.database());
}

}  // namespace corvane
