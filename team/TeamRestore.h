#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "TeamUpload.h"

namespace corvane::team {

class TeamConnection;

// 从备份恢复 in team mode: checks a backup file (.cvbak) with its password as
// the one-person program does (a wrong password, a damaged file or another
// program's file are refused with the same messages), then replaces the
// server's customers, follow-ups and recycle bin with the backup's, each with
// its 序号, in one transaction: all of it, or nothing when stopped or refused.
// New records continue after the backup's keys. The statement triggers tell
// every colleague's window. Only the administrators may (the server refuses
// anyone else). Throws StoreError (the file) or TeamError (the server).
std::optional<UploadCounts> restoreToTeam(const QString& backupFile, const QByteArray& password,
                                          TeamConnection& server,
                                          const UploadProgress& progress = {});

}  // namespace corvane::team
