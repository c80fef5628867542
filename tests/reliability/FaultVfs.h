#pragma once

namespace corvane::test {

// An SQLite VFS over the system's default one that makes writes and syncs
// fail on demand, as the engine's own crash tests do: once armed, the n-th
// write or sync of any file the engine opens fails with an I/O error, and so
// does every one after it when the failure is persistent (a disk that has
// filled up) or only that one when it is not (a passing fault).
class FaultVfs {
public:
    // Registers the VFS as the default one (once per process).
    static void install();
    static void arm(int failAt, bool persistent);
    // A disk that fills up: from the n-th write on, every write that would
    // make a file longer fails with the engine's "full" code (SQLITE_FULL);
    // overwrites, truncations and syncs go through. Only writes are counted.
    static void fillDisk(int failAt);
    static void disarm();
    // Writes and syncs seen since arm(), and whether a failure was injected.
    static int operations();
    static bool fired();
};

}  // namespace corvane::test
