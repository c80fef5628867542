/*
 * Decides with flock() on a small file whether this start may go on. The constructor tries the
 * installation's folder first and, only if that folder takes no new file, a second name in
 * runtimeFolder(). tryLock() either settles the outcome or reports that the file could not be
 * opened; on a lock held elsewhere it calls identifyHolder(), which needs fd_ still open. fd_
 * stays open after tryLock() only when the lock was acquired, and outcome_ remains Unavailable on
 * each path that sets just problem_.
 */
#include "SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "SystemError.h"

namespace corvane {

namespace {

QString reasonText(int error) { return systemErrorText(error); }

// The pid that holds a flock() on the file open as `fd`, read from the
// kernel's table of locks; 0 when it cannot be told.
qint64 flockHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    // Spelled as the kernel prints it: device numbers in hex with at least two digits, inode in
    // decimal. Major 8, minor 1, inode 123456 give "08:01:123456".
    const QByteArray id = QStringLiteral("%1:%2:%3")
                              .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(quint64(st.st_ino))
                              .toLatin1();
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:123456 0 EOF"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // Split at single spaces, field 1 is the lock type, 4 the pid and 5 the file. A waiting
        // process has "->" as field 1 and is passed over.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != id) continue;
        return fields.at(4).toLongLong();
    }
    return 0;
}

}  // namespace

QString SingleInstanceGuard::runtimeFolder(QString* problem) {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    const QString folder =
        !runtime.isEmpty() && QFileInfo(runtime).isDir()
            ? runtime
            : QDir::tempPath() + QStringLiteral("/corvane-") + QString::number(getuid());
    const QByteArray path = QFile::encodeName(folder);
    // A folder that exists already is no error here; the checks below judge it whoever made it.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("无法创建文件夹 %1：%2").arg(folder, reasonText(errno));
        return QString();
    }
    // Whoever could put files into it could hold our lock or plant a link.
    struct stat st {};
    // lstat() does not follow a link, so a link to a folder is refused too.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *problem = QStringLiteral("%1 不是文件夹").arg(folder);
        return QString();
    }
    if (st.st_uid != getuid()) {
        *problem =
            QStringLiteral("文件夹 %1 属于另一个用户，Corvane 不在其中建立锁文件").arg(folder);
        return QString();
    }
    // No bit for group or others may be set: 0700 & 077 is 0 and passes, 0755 & 077 is 055 and is
    // refused, shown as 755.
    if ((st.st_mode & 077) != 0) {
        *problem = QStringLiteral("文件夹 %1 对其他用户开放（权限 %2），Corvane 不在其中建立锁文件")
                       .arg(folder)
                       .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
        return QString();
    }
    return folder;
}

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder) {
    lockFile_ = QDir(folder).filePath(name + QStringLiteral(".lock"));
    int error = 0;
    if (tryLock(name, &error)) return;
    // Only a folder that refuses new files sends the lock elsewhere.
    const bool refusesNewFiles =
        error == EROFS || ((error == EACCES || error == EPERM) && !QFileInfo::exists(lockFile_));
    if (!refusesNewFiles) {
        problem_ = QStringLiteral("无法建立锁文件 %1：%2").arg(lockFile_, reasonText(error));
        return;
    }
    QString problem;
    const QString runtime = runtimeFolder(&problem);
    if (runtime.isEmpty()) {
        problem_ = problem;
        return;
    }
    // Installations share the runtime folder, so the path's digest keeps their locks apart. 16 hex
    // digits are 64 bits and, unlike the path itself, contain no slash.
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    lockFile_ = QDir(runtime).filePath(name + QLatin1Char('-') + QString::fromLatin1(digest) +
                                       QStringLiteral(".lock"));
    if (!tryLock(name, &error))
        problem_ = QStringLiteral("无法建立锁文件 %1：%2").arg(lockFile_, reasonText(error));
}

bool SingleInstanceGuard::tryLock(const QString& name, int* openError) {
    const QByteArray path = QFile::encodeName(lockFile_);
    // There is no O_TRUNC, since a second start would wipe the holder's mark before reading it.
    // O_CLOEXEC keeps a program we start from inheriting the descriptor and holding the lock after
    // we end. With O_NOFOLLOW a link at this name fails to open.
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        *openError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        // Returns true although nothing is locked: the matter is decided, and the constructor must
        // not try the other folder.
        problem_ = QStringLiteral("锁文件 %1 不是普通文件").arg(lockFile_);
        return true;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::Acquired;
        // Say who holds it, for a second start to read.
        const QByteArray mark = name.toUtf8() + ' ' + QByteArray::number(qint64(getpid())) + '\n';
        // Emptied first, or a longer old mark would leave a tail: "Corvane 99" written over
        // "Corvane 12345" would be followed by "45". A failed write does not cost us the lock.
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const ssize_t written =
                ::pwrite(fd_, mark.constData(), mark.size(), 0);
        }
        return true;
    }
    if (errno == EWOULDBLOCK)
        identifyHolder(name);
    else
        problem_ = QStringLiteral("无法锁定 %1：%2").arg(lockFile_, reasonText(errno));
    ::close(fd_);
    fd_ = -1;
    return true;
}

void SingleInstanceGuard::identifyHolder(const QString& name) {
    // A copy of ours writes its mark right after taking the lock: allow it a
    // moment to do so.
    const QByteArray prefix = name.toUtf8() + ' ';
    QByteArray content;
    // Waits at most 20 times 50 ms, one second. The closing newline shows that the mark is
    // complete.
    for (int attempt = 0; attempt < 20; ++attempt) {
        char buffer[128] = {};
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer - 1, 0);
        content = got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
        if (!content.isEmpty() && content.endsWith('\n')) break;
        QThread::msleep(50);
    }
    const qint64 holder = flockHolder(fd_);
    // The mark stays in the file after its writer ends, so the name alone proves nothing. "Corvane
    // 4711" counts as ours if the kernel also names 4711 as holder; if it names 5000, another
    // program has the lock. When the kernel tells nothing, the mark decides.
    const bool ours = content.startsWith(prefix) &&
                      (holder == 0 || content.mid(prefix.size()).trimmed().toLongLong() == holder);
    if (ours) {
        outcome_ = Outcome::AlreadyRunning;
        return;
    }
    outcome_ = Outcome::HeldByOther;
    problem_ = holder > 0 ? QStringLiteral(
                                "另一个程序（进程号 %1）锁定了 %2，它不是 %3。"
                                "请先结束那个程序，再启动 %3")
                                .arg(holder)
                                .arg(lockFile_, name)
                          : QStringLiteral(
                                "另一个程序锁定了 %1，它不是 %2。"
                                "请先结束那个程序，再启动 %2")
                                .arg(lockFile_, name);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Closing drops the lock, but the file stays. Were it deleted, one start could lock the old
    // file still open and another a new one of the same name.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane
