#pragma once

namespace corvane {

// The process holds the database key and customer texts in memory: no core
// file may carry them to disk, and no other process of the user may read its
// memory through /proc or a debugger (RLIMIT_CORE 0, not dumpable).
// Returns false when the system refused either step.
bool disableCoreDumps();

// Qt's own dialogs keep their state (recent folders, view mode) in the
// toolkit's settings file in the user's home. Corvane keeps no such state:
// the toolkit's user settings are pointed at a place where no file can be
// made, so the save dialog writes nothing outside the program's folder.
void keepToolkitSettingsOutOfHome();

}  // namespace corvane
