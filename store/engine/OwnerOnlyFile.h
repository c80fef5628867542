#pragma once

#include <QString>

namespace corvane::engine {

// Files that hold customers are made for their owner alone and reach the disk
// before they take their final name.

// Creates an empty file at `path`, readable and writable by its owner alone
// whatever the umask, under a name that nothing holds yet (a link, even a
// dangling one, counts). Returns 0, or the system's error number.
int createOwnerOnly(const QString& path);

// Flushes a file, or a folder's entries, to the disk. Throws StoreError with
// the reason in words the user reads.
void syncFile(const QString& path);
void syncFolder(const QString& folder);

}  // namespace corvane::engine
