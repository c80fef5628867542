#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace corvane {

class Connection;
class WorkProgress;

// Automatic safety copies: after a log-in, when the newest copy is more than a
// day old, the database is copied into the folder "备份" beside it, encrypted
// with the database's own key, and only the newest copies are kept.
namespace autobackup {

inline constexpr int kKept = 7;

// "<folder of the database>/备份".
QString folderFor(const QString& databaseFile);

// The copies in the folder, the last written first, as full paths. Names are
// "自动备份-yyyyMMdd-HHmmss.sdb"; files of any other name are left alone.
QStringList copies(const QString& folder);
// When a copy was made, read from its name (invalid for other names): what
// the list shows.
QDateTime madeAt(const QString& copyPath);
// When a copy was written (its file's time): what decides which copies stay.
QDateTime writtenAt(const QString& copyPath);

// True when there is no copy, or the last one written is more than a day old
// or dated in the future.
bool isDue(const QString& databaseFile, const QDateTime& now);

// Writes a copy named after `now`, read through `source` (see
// backup::openSource), into the folder, made for its owner alone when missing,
// removes temporary files that an interrupted copy left behind, and then all
// but the kKept last written copies; never the new one. Returns the new
// copy's path. Safe on a worker thread once `source` is open.
QString writeCopy(Connection& source, const QString& databasePassword, const QDateTime& now,
                  WorkProgress* progress = nullptr);

// The same, opening its own source first: for a program with no other
// connection open.
QString writeCopy(const QString& databaseFile, const QString& databasePassword,
                  const QDateTime& now, WorkProgress* progress = nullptr);

}  // namespace autobackup
}  // namespace corvane
