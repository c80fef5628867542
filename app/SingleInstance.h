#pragma once

#include <QString>

namespace corvane {

// The guard that keeps a second instance of one installation from running:
// an exclusive lock on "<folder>/<name>.lock", the folder being the one that
// holds the database file. Copies of the program in other folders have
// databases of their own and run side by side. The lock belongs to the open
// file, so the system drops it when the process ends, however it ends.
//
// When the folder takes no new file (a read-only installation), the lock
// lives in the user's own runtime folder under a name made from the folder's
// full path. That folder must belong to the user and be closed to others.
//
// The holder writes "<name> <pid>" into the lock file, so that a lock held by
// some other program is told apart from a running copy of ours.
class SingleInstanceGuard {
public:
    enum class Outcome {
        Acquired,
        AlreadyRunning,  // this installation runs already: end silently
        HeldByOther,     // something that is not this program holds the lock
        Unavailable,     // no lock could be made
    };

    SingleInstanceGuard(const QString& name, const QString& folder);
    // The program keeps its guard for its whole life; tests may drop theirs.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    Outcome outcome() const { return outcome_; }
    // What the user is told for HeldByOther and Unavailable; empty otherwise.
    const QString& problem() const { return problem_; }
    // The lock file used (or tried).
    const QString& lockFile() const { return lockFile_; }

    // The user's runtime folder: $XDG_RUNTIME_DIR, else "<tmp>/corvane-<uid>",
    // created for the user alone. Empty, with the reason in `problem`, when
    // the folder is not the user's own or is open to others.
    static QString runtimeFolder(QString* problem);

private:
    // True once decided; false when the file could not be opened (errno in
    // `openError`).
    bool tryLock(const QString& name, int* openError);
    void identifyHolder(const QString& name);

    int fd_ = -1;
    Outcome outcome_ = Outcome::Unavailable;
    QString problem_;
    QString lockFile_;
};

}  // namespace corvane
