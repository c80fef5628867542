/*
 * Puts a layer between SQLite and the system's file access that can make chosen writes,
 * truncations and syncs fail. Each file the engine opens gets a real file behind it, and calls are
 * forwarded there unless the fault state says to fail. That state is global, so operations on the
 * database and its journal share one count. install() has to run before connections are opened,
 * then arm() or fillDisk() starts a count, and the results stay readable after disarm().
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace corvane::test {

namespace {

// Number of the operation to fail, counted from 1. At 0 nothing fails and nothing is counted.
std::atomic<int> failAt{0};
std::atomic<bool> persistent{false};
std::atomic<int> seen{0};
std::atomic<bool> injected{false};
std::atomic<bool> diskFull{false};

// The VFS that was the default before ours; being set also marks install() as done.
sqlite3_vfs* base = nullptr;
// Static because SQLite keeps the pointer after registration and does not copy the structure.
sqlite3_vfs faulty{};

// SQLite allocates this structure itself, szOsFile bytes per file. The real file is a separate
// allocation owned by it, released in xClose or when xOpen fails.
struct FaultFile {
    sqlite3_file head;   // must come first: the engine sees this
    sqlite3_file* real;  // the default VFS's file, right behind us
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// True when this write or sync is to fail.
bool failNow() {
    const int at = failAt.load();
    if (at <= 0) return false;
    const int n = ++seen;
    // With failAt 3, a persistent fault hits operations 3, 4, 5 and so on, a passing one only
    // operation 3.
    const bool fail = persistent.load() ? n >= at : n == at;
    if (fail) injected = true;
    return fail;
}

int xClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    // Freed even when closing reported an error, since the engine does not use the file again
    // after xClose.
    sqlite3_free(r);
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
// A full disk refuses only writes that make a file longer: pages already
// there are overwritten as before (a rollback puts them back).
bool growsTheFile(sqlite3_file* f, int n, sqlite3_int64 o) {
    sqlite3_int64 size = 0;
    // For a file of 8192 bytes, 4096 bytes at offset 4096 fit exactly and do not count as growth,
    // while the same write at 8192 does. If the size cannot be read, the write is treated as
    // growing.
    return real(f)->pMethods->xFileSize(real(f), &size) != SQLITE_OK || o + n > size;
}

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (diskFull.load()) {
        // The order of the conditions matters: every write is counted while armed, and only from
        // the n-th on is the file size asked for. An overwrite after that point is counted but
        // goes through.
        if (failAt.load() > 0 && ++seen >= failAt.load() && growsTheFile(f, n, o)) {
            injected = true;
            return SQLITE_FULL;
        }
    } else if (failNow()) {
        return SQLITE_IOERR_WRITE;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    // Testing diskFull first keeps failNow() from being called, so truncations are not counted
    // while a full disk is simulated.
    if (!diskFull.load() && failNow()) return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (!diskFull.load() && failNow()) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1 only: no shared memory (no WAL here) and no memory mapping, so
// every page goes through xWrite.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<FaultFile*>(f);
    // SQLite calls xClose after a failed open if pMethods is set. It stays null until the real
    // file is open, so that xClose never meets a missing or freed one.
    file->head.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
    if (!file->real) return SQLITE_NOMEM;
    // Zeroed so that pMethods reads as null if the real xOpen fails before setting it.
    std::memset(file->real, 0, size_t(base->szOsFile));
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A VFS may set pMethods and still report failure; such a file has to be closed before its
        // memory is freed.
        if (file->real->pMethods) file->real->pMethods->xClose(file->real);
        sqlite3_free(file->real);
        file->real = nullptr;
        return rc;
    }
    file->head.pMethods = &kMethods;
    return SQLITE_OK;
}

// Deletions are neither counted nor failed, so removing a journal goes through as usual. The calls
// below likewise pass on base, not our own VFS, because its functions may rely on their own
// structure.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return base->xDelete(base, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return base->xAccess(base, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return base->xFullPathname(base, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { base->xDlError(base, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return base->xDlSym(base, h, s); }
void xDlClose(sqlite3_vfs*, void* h) { base->xDlClose(base, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return base->xRandomness(base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return base->xSleep(base, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return base->xCurrentTime(base, t); }
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return base->xGetLastError ? base->xGetLastError(base, n, out) : 0;
}

}  // namespace

void FaultVfs::install() {
    if (base) return;
    sqlite3_initialize();
    // Has to come before the registration below: afterwards the default would be our own VFS, and
    // every call would forward to itself.
    base = sqlite3_vfs_find(nullptr);
    faulty.iVersion = 1;
    faulty.szOsFile = int(sizeof(FaultFile));
    // Same limit as the real VFS, which fills the path buffer in xFullPathname.
    faulty.mxPathname = base->mxPathname;
    faulty.zName = "corvane-fault";
    faulty.xOpen = xOpen;
    faulty.xDelete = xDelete;
    faulty.xAccess = xAccess;
    faulty.xFullPathname = xFullPathname;
    faulty.xDlOpen = xDlOpen;
    faulty.xDlError = xDlError;
    faulty.xDlSym = xDlSym;
    faulty.xDlClose = xDlClose;
    faulty.xRandomness = xRandomness;
    faulty.xSleep = xSleep;
    faulty.xCurrentTime = xCurrentTime;
    faulty.xGetLastError = xGetLastError;
    sqlite3_vfs_register(&faulty, 1);
}

// A number higher than the work will reach counts the operations without failing one, and
// operations() then gives the range of points to try.
void FaultVfs::arm(int at, bool persist) {
    seen = 0;
    injected = false;
    persistent = persist;
    diskFull = false;
    // Set last, so that the count and the flags are already reset when a previously disarmed VFS
    // starts failing.
    failAt = at;
}

// Leaves the persistent flag alone, as the full-disk branch of xWrite does not look at it.
void FaultVfs::fillDisk(int at) {
    seen = 0;
    injected = false;
    diskFull = true;
    failAt = at;
}

// Keeps the count and the fired flag, so they can still be read after the faults are switched off.
void FaultVfs::disarm() {
    failAt = 0;
    diskFull = false;
}

int FaultVfs::operations() { return seen.load(); }

bool FaultVfs::fired() { return injected.load(); }

}  // namespace corvane::test
