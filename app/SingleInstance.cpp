#include "SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace corvane {

QString SingleInstanceGuard::defaultFolder() {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
    // Without a runtime folder the temporary folder serves, one lock per user.
    return QDir::tempPath() + QStringLiteral("/corvane-") + QString::number(getuid());
}

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder) {
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    if (!QDir().mkpath(dir)) return;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(name + QStringLiteral(".lock")));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::Acquired;
        return;
    }
    outcome_ = (errno == EWOULDBLOCK) ? Outcome::AlreadyRunning : Outcome::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane
