/*
 * Keeps dated copies of the database in a folder beside it. isDue decides from the newest copy's
 * name whether another is wanted; writeCopy makes it and then removes the oldest. The file name is
 * the only record of when a copy was made: writeCopy writes the time into it and madeAt reads it
 * back, so both must use the same prefix, stamp and suffix.
 */
#include "AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "Error.h"

namespace corvane::autobackup {

namespace {

const QString kPrefix = QStringLiteral("自动备份-");
const QString kSuffix = QStringLiteral(".sdb");
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");

}  // namespace

QString folderFor(const QString& databaseFile) {
    return QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("备份"));
}

QDateTime madeAt(const QString& copyPath) {
    const QString name = QFileInfo(copyPath).fileName();
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix)) return {};
    // “自动备份-20240305-091500.sdb” gives 2024-03-05 09:15:00.
    return QDateTime::fromString(
        name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()), kStamp);
}

QStringList copies(const QString& folder) {
    const QDir dir(folder);
    QStringList result;
    for (const QString& name : dir.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files)) {
        // The wildcard also matches names without a real stamp; leaving them out here keeps them
        // from being pruned.
        if (madeAt(name).isValid()) result << dir.filePath(name);
    }
    // The stamp sorts by time.
    std::sort(result.begin(), result.end(), std::greater<QString>());
    return result;
}

bool isDue(const QString& databaseFile, const QDateTime& now) {
    const QStringList existing = copies(folderFor(databaseFile));
    if (existing.isEmpty()) return true;
    const QDateTime newest = madeAt(existing.first());
    // A copy exactly 24 hours old is not yet due. One stamped over a minute ahead, as after the
    // clock is set back, would otherwise hold off new copies until that time.
    return newest.secsTo(now) > 24 * 60 * 60 || newest > now.addSecs(60);
}

QString writeCopy(const QString& databaseFile, const QString& databasePassword,
                  const QDateTime& now, WorkProgress* progress) {
    const QString folder = folderFor(databaseFile);
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw StoreError(
            QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
    // Leftovers of a copy that was killed halfway.
    for (const QString& name : dir.entryList(
             {QStringLiteral(".") + kPrefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));

    const QString target = dir.filePath(kPrefix + now.toString(kStamp) + kSuffix);
    Connection source(QStringLiteral("AutoBackupSource"));
    configureConnection(source, databaseFile, databasePassword);
    backup::copyDatabase(source.handle(), target, databasePassword.toUtf8(), progress);
    source.close();

    // Pruning comes last, so a copy that throws leaves the older ones in place. The list is newest
    // first, so the first kKept stay.
    const QStringList all = copies(folder);
    for (qsizetype i = kKept; i < all.size(); ++i) QFile::remove(all[i]);
    return target;
}

}  // namespace corvane::autobackup
