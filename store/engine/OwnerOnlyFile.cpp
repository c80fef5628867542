/*
 * Creates and flushes files through POSIX calls: creation returns errno to its caller, while both
 * flushes share one helper that throws it as StoreError text.
 */
#include "OwnerOnlyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "Error.h"
#include "SystemError.h"

namespace corvane::engine {

namespace {

void syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) throw StoreError(systemErrorText(errno));
    const int rc = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0) throw StoreError(systemErrorText(error));
}

}  // namespace

int createOwnerOnly(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

void syncFile(const QString& path) { syncPath(path, O_RDONLY); }

// O_DIRECTORY makes the open fail with ENOTDIR when the path is not a folder.
void syncFolder(const QString& folder) { syncPath(folder, O_RDONLY | O_DIRECTORY); }

}  // namespace corvane::engine
