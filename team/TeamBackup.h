#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace corvane {
class WorkProgress;
}

namespace corvane::team {

class TeamConnection;

// What a backup of the team holds.
struct TeamBackupCounts {
    qint64 customers = 0;
    qint64 followUps = 0;
    qint64 binned = 0;  // records in the recycle bin
};

// 备份数据库 in team mode: the team's customers, follow-ups and recycle bin,
// each with its 序号, written as the same kind of backup file (.cvbak) the
// one-person program writes, so that 从备份恢复… of a one-person program
// opens it and its administrator logs in with the password stored in it.
//
// The backup is filled into a new database made by the file's own creation
// code (beside the target, under a temporary name, with a random key), then
// written out as a backup is: under a temporary name, checked, synced and
// renamed. The search index is left to the program that opens the file,
// which builds it in the background as it does for any file without one.
class TeamBackup {
public:
    // Makes the empty database. Runs on the thread of the window's file
    // connections (the file's creation code is watched from there); throws
    // StoreError. `adminPasswordHash` is the administrator password the
    // one-person program will ask for.
    TeamBackup(const QString& target, const QString& adminPasswordHash, const QDate& today);
    // Removes the temporary database (and, unless written, every trace of it).
    ~TeamBackup();
    TeamBackup(const TeamBackup&) = delete;
    TeamBackup& operator=(const TeamBackup&) = delete;

    // Reads the server through `server` in one consistent snapshot and
    // writes the backup encrypted with `backupPassword`; for a worker thread
    // (`server` must be a connection of its own). Nothing when `progress`
    // stopped it: the target is then as it was. Throws TeamError (the
    // server's refusal, in Chinese) or StoreError (the file).
    std::optional<TeamBackupCounts> write(TeamConnection& server, const QString& backupPassword,
                                          WorkProgress* progress = nullptr);

private:
    QString target_;
    QString scratch_;
    QByteArray scratchKey_;
};

}  // namespace corvane::team
