#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

#include "Error.h"
#include "SystemError.h"

namespace corvane {

namespace {

constexpr int kNameAttempts = 100;

Error systemError(const QString& what, int error) {
    return Error(QStringLiteral("%1：%2").arg(what, systemErrorText(error)));
}

// Removes temporary files of ours in `folder` that no process holds locked:
// what a killed export left behind.
void removeStaleTemporaries(const QDir& folder) {
    const QStringList names =
        folder.entryList({QStringLiteral(".~corvane-*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!ReplacingFile::isOurTemporaryName(name)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The mode a new file gets: everything the process's umask lets through.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReplacingFile::isOurTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.~corvane-[0-9a-f]{8}\\.tmp$"));
    return pattern.match(fileName).hasMatch();
}

ReplacingFile::ReplacingFile(const QString& path) {
    // A link is followed, as QSaveFile does: the file it points to is replaced.
    const QFileInfo info(path);
    path_ = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QDir folder = QFileInfo(path_).dir();
    removeStaleTemporaries(folder);

    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = folder.filePath(
            QStringLiteral(".~corvane-%1.tmp")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const QByteArray name = QFile::encodeName(candidate);
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporaryPath_ = candidate;
            break;
        }
        error = errno;
        if (error != EEXIST) break;  // a clash of names: try another
    }
    if (fd_ < 0)
        throw systemError(QStringLiteral("无法在文件夹 %1 中创建临时文件")
                              .arg(QDir::toNativeSeparators(folder.path())),
                          error);
    // Held while the file is being written: the next export's clean-up sees it.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (!device_.open(fd_, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::DontCloseHandle)) {
        discard();
        throw Error(QStringLiteral("无法写入临时文件"));
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
    device_.close();
    if (!temporaryPath_.isEmpty()) ::unlink(QFile::encodeName(temporaryPath_).constData());
    temporaryPath_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ReplacingFile::commit() {
    if (fd_ < 0) throw Error(QStringLiteral("临时文件已经关闭"));
    // Everything on disk before the name changes: after a crash the path holds
    // the old file or the complete new one, never a part.
    if (::fsync(fd_) != 0) {
        const int error = errno;
        discard();
        throw systemError(QStringLiteral("无法把文件写入磁盘"), error);
    }
    struct stat old {};
    const QByteArray target = QFile::encodeName(path_);
    const mode_t mode =
        ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        discard();
        throw systemError(QStringLiteral("无法设置文件的权限"), error);
    }
    if (::rename(QFile::encodeName(temporaryPath_).constData(), target.constData()) != 0) {
        const int error = errno;
        discard();
        throw systemError(
            QStringLiteral("无法用新文件替换 %1").arg(QDir::toNativeSeparators(path_)), error);
    }
    temporaryPath_.clear();  // it has its name now
    device_.close();
    ::close(fd_);
    fd_ = -1;

    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int rc = dir >= 0 ? ::fsync(dir) : -1;
    const int error = errno;
    if (dir >= 0) ::close(dir);
    if (rc != 0)
        throw systemError(
            QStringLiteral("新文件已经替换了原来的文件，但无法确认它的文件名已写入磁盘"), error);
}

}  // namespace corvane
