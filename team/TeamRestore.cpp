/*
 * Opens the backup and hands it to the upload's copy routine in replacing mode.
 */
#include "TeamRestore.h"

#include "Backup.h"
#include "EngineCalls.h"

namespace corvane::team {

std::optional<UploadCounts> restoreToTeam(const QString& backupFile, const QByteArray& password,
                                          TeamConnection& server, const UploadProgress& progress) {
    sqlite3* backup = backup::openChecked(backupFile, password);
    // Its destructor closes the backup however copyToTeam ends, by a result or an exception.
    struct Closing {
        sqlite3* db;
        ~Closing() { engine::close(db); }
    } closing{backup};
    return copyToTeam(backup, server, ServerTables::Replaced, progress);
}

}  // namespace corvane::team
