#pragma once

#include <sys/types.h>

#include <QString>

namespace corvane {

// A process of its own that reads an import file, so that a file which
// crashes the reading libraries or exhausts memory or time takes down only
// that process. It runs under limits of address space and processor time,
// with nothing open but the pipe its rows come through, and dies with the
// program.
class ReaderProcess {
public:
    struct Limits {
        qint64 addressSpaceBytes = 0;
        int cpuSeconds = 0;
    };

    // Starts `program` with `path` as its only argument. Throws
    // ImportFileError when the program cannot be started.
    ReaderProcess(const QString& program, const QString& path, const Limits& limits);
    ~ReaderProcess();  // ends the process when it still runs
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // The read end of the pipe the process writes its output to.
    int output() const { return output_; }
    pid_t pid() const { return pid_; }

    // Waits a moment for a process that has said its last word to end, and
    // ends it when it does not.
    void finish();
    // Ends the process now (it is reaped before this returns).
    void kill();

private:
    void reap(int options);

    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace corvane
