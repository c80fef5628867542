/*
 * Makes dated copies of the database in a folder beside it and prunes the old ones. isDue()
 * compares the newest copy's file time with the given time; writeCopy() prepares the folder,
 * clears leftovers, copies, then deletes beyond the limit. Names decide what counts as a copy,
 * file times decide the order.
 */
#include "AutoBackup.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <algorithm>

#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "Error.h"

namespace corvane::autobackup {

namespace {

const QString kPrefix = QStringLiteral("自动备份-");
const QString kSuffix = QStringLiteral(".sdb");
// Both writes names and reads them back: after a change, existing copies would no longer be
// recognised, so neither listed nor pruned.
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");

}  // namespace

QString folderFor(const QString& databaseFile) {
    return QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("备份"));
}

QDateTime madeAt(const QString& copyPath) {
    const QString name = QFileInfo(copyPath).fileName();
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix)) return {};
    return QDateTime::fromString(
        name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()), kStamp);
}

QDateTime writtenAt(const QString& copyPath) {
    return QFileInfo(copyPath).fileTime(QFileDevice::FileModificationTime);
}

QStringList copies(const QString& folder) {
    const QDir dir(folder);
    QList<QPair<QDateTime, QString>> found;
    for (const QString& name : dir.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files)) {
        // The wildcard alone would also accept "自动备份-abc.sdb"; without a valid date in its name a
        // file is not listed, and so not pruned.
        if (madeAt(name).isValid()) found.append({writtenAt(dir.filePath(name)), name});
    }
    // By the time each was written, not by its name: a name may carry any
    // date (a clock once set ahead, a file put there by hand).
    std::sort(found.begin(), found.end(), std::greater<>());
    QStringList result;
    for (const auto& copy : found) result << dir.filePath(copy.second);
    return result;
}

bool isDue(const QString& databaseFile, const QDateTime& now) {
    const QStringList existing = copies(folderFor(databaseFile));
    if (existing.isEmpty()) return true;
    const QDateTime newest = writtenAt(existing.first());
    // At exactly 86400 seconds a copy still counts as fresh, at 86401 a new one is due. Up to 60
    // seconds ahead is tolerated; a time further ahead would otherwise hold back copies until the
    // clock caught up.
    return newest.secsTo(now) > 24 * 60 * 60 || newest > now.addSecs(60);
}

QString writeCopy(Connection& source, const QString& databasePassword, const QDateTime& now,
                  WorkProgress* progress) {
    const QString databaseFile = source.databaseFile();
    const QString folder = folderFor(databaseFile);
    QDir dir(folder);
    // For its owner alone whatever the umask: every copy holds every customer.
    if (!dir.exists() && (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 ||
                          ::chmod(QFile::encodeName(folder).constData(), 0700) != 0))
        throw StoreError(
            QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
    // Leftovers of a copy that was killed halfway.
    for (const QString& name : dir.entryList(
             {QStringLiteral(".") + kPrefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));

    const QString target = dir.filePath(kPrefix + now.toString(kStamp) + kSuffix);
    // Comes before the pruning, so that an exception here leaves the older copies in place.
    backup::copyDatabase(source.handle(), target, databasePassword.toUtf8(), progress);

    // The copy just made always stays, whatever the others' times say.
    QStringList others = copies(folder);
    others.removeAll(target);
    // With kKept at 7 the loop starts at index 6: six older copies stay beside the new one, and of
    // nine others the last three go.
    for (qsizetype i = kKept - 1; i < others.size(); ++i) QFile::remove(others[i]);
    return target;
}

QString writeCopy(const QString& databaseFile, const QString& databasePassword,
                  const QDateTime& now, WorkProgress* progress) {
    const std::unique_ptr<Connection> source = backup::openSource(databaseFile, databasePassword);
    const QString copy = writeCopy(*source, databasePassword, now, progress);
    source->close();
    return copy;
}

}  // namespace corvane::autobackup
