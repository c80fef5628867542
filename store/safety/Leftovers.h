#pragma once

#include <QString>

namespace corvane::leftovers {

// The files our whole-file commands write under a temporary name (a backup,
// a restore, a compaction) carry the writer's process id, so that what a
// killed run left behind — each up to the database's size — can be told from
// a file another running Corvane is still writing.

// A hidden name beside `target`, in its folder, that no final name can take:
// ".<target's name>.<pid>-<random>.tmp".
QString temporaryNameFor(const QString& target);
// The template of a compaction's new file beside the database (for
// QTemporaryFile): "<database name>.compact-<pid>-XXXXXX".
QString compactionTemplateFor(const QString& databaseFile);

// Removes from `folder` what earlier runs of these commands left behind for
// the database named `databaseFileName`: files whose names match one of the
// names above exactly (a restore's, a backup's ".cvbak", a compaction's)
// and whose writer is no longer running. Regular files only, never through a
// link; anything else, a user's file with a similar name included, stays.
// Returns how many went; a file that cannot be removed is left alone.
int removeStale(const QString& folder, const QString& databaseFileName);

}  // namespace corvane::leftovers
