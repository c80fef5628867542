#include "Leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <limits>

namespace corvane::leftovers {

namespace {

// A process that may still be writing: running, or not ours to ask about.
// A reused id keeps a leftover until a later run, which is the safe side.
bool mayBeWriting(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    if (pid == ::getpid()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The restore's, and a backup's in whichever folder the user chose.
bool isTemporaryOf(const QString& finalName, const QString& databaseFileName) {
    return finalName == databaseFileName + QStringLiteral(".恢复中") ||
           (finalName.size() > 6 && finalName.endsWith(QStringLiteral(".cvbak")));
}

}  // namespace

QString temporaryNameFor(const QString& target) {
    const QFileInfo info(target);
    return info.dir().filePath(
        QStringLiteral(".%1.%2-%3.tmp")
            .arg(info.fileName())
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 0, 16));
}

QString compactionTemplateFor(const QString& databaseFile) {
    const QFileInfo info(databaseFile);
    return info.absoluteDir().filePath(
        QStringLiteral("%1.compact-%2-XXXXXX").arg(info.fileName()).arg(::getpid()));
}

int removeStale(const QString& folder, const QString& databaseFileName) {
    static const QRegularExpression temporary(
        QStringLiteral("^\\.(.+)\\.([0-9]{1,10})-[0-9a-f]{1,16}\\.tmp$"));
    const QRegularExpression compaction(
        QStringLiteral("^%1\\.compact-([0-9]{1,10})-[A-Za-z0-9]{6}$")
            .arg(QRegularExpression::escape(databaseFileName)));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        qint64 writer = 0;
        if (const auto match = temporary.match(name); match.hasMatch()) {
            if (!isTemporaryOf(match.captured(1), databaseFileName)) continue;
            writer = match.captured(2).toLongLong();
        } else if (const auto match = compaction.match(name); match.hasMatch()) {
            writer = match.captured(1).toLongLong();
        } else {
            continue;
        }
        if (mayBeWriting(writer)) continue;
        // Looked at without following a link, just before it goes.
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat entry {};
        if (::lstat(path.constData(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        if (::unlink(path.constData()) == 0) ++removed;
    }
    return removed;
}

}  // namespace corvane::leftovers
