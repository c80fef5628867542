#include "ReaderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <string>
#include <vector>

#include "SheetReader.h"

extern char** environ;

namespace corvane {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The environment of the reading process. The address sanitizer reserves
// terabytes of address space at start and cannot run under an address-space
// limit: in such a build the limit is its own watchdog of resident memory and
// of the size of one allocation instead.
std::vector<std::string> childEnvironment(const ReaderProcess::Limits& limits) {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind(asan, 0) == 0)
            asan = entry + ":";
        else
            env.push_back(entry);
    }
    if (kAddressSanitizer) {
        const qint64 mb = limits.addressSpaceBytes >> 20;
        asan += "hard_rss_limit_mb=" + std::to_string(mb) +
                ":max_allocation_size_mb=" + std::to_string(mb) + ":allocator_may_return_null=1";
        env.push_back(asan);
    } else if (asan != "ASAN_OPTIONS=") {
        asan.pop_back();
        env.push_back(asan);
    }
    return env;
}

void closeBoth(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeReader(const char* program, char* const argv[], char* const envp[],
                               int output, int failure, pid_t parent,
                               const ReaderProcess::Limits& limits) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0)
        ::_exit(127);
    // Nothing of the program's stays open in the reader but the report of a
    // failed exec, which closes by itself when the exec succeeds.
    if (::dup2(failure, 3) < 0 || ::fcntl(3, F_SETFD, FD_CLOEXEC) < 0) ::_exit(127);
    ::close_range(4, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, nullptr);

    // A hostile file's crash leaves no core file of up to a gigabyte behind.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const struct rlimit cpuLimit = {cpu, cpu + 5};  // SIGXCPU, then SIGKILL
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    if (!kAddressSanitizer) {
        const auto bytes = static_cast<rlim_t>(limits.addressSpaceBytes);
        const struct rlimit asLimit = {bytes, bytes};
        ::setrlimit(RLIMIT_AS, &asLimit);
    }
    ::execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void failStart(const QString& program, int error) {
    if (error == ENOENT || error == EACCES || error == ENOEXEC)
        throw ImportFileError(
            QStringLiteral("找不到读取导入文件的程序“%1”（它应在 Corvane 程序所在的文件夹中），"
                           "请重新安装 Corvane。")
                .arg(QDir::toNativeSeparators(program)));
    throw ImportFileError(
        QStringLiteral("系统资源不足，无法开始读取导入的文件。请关闭一些程序后再试。"));
}

}  // namespace

ReaderProcess::ReaderProcess(const QString& program, const QString& path, const Limits& limits) {
    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray pathBytes = QFile::encodeName(path);
    char* const argv[] = {const_cast<char*>(programBytes.constData()),
                          const_cast<char*>(pathBytes.constData()), nullptr};
    std::vector<std::string> env = childEnvironment(limits);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int rows[2], failure[2];
    if (::pipe2(rows, O_CLOEXEC) != 0) failStart(program, errno);
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        const int error = errno;
        closeBoth(rows);
        failStart(program, error);
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0)
        becomeReader(programBytes.constData(), argv, envp.data(), rows[1], failure[1], parent,
                     limits);
    const int forkError = errno;
    ::close(rows[1]);
    ::close(failure[1]);
    output_ = rows[0];
    if (pid_ < 0) {
        ::close(failure[0]);
        ::close(output_);
        output_ = -1;
        failStart(program, forkError);
    }
    // The exec's failure comes through the second pipe; it closes without a
    // word once the reader runs.
    int error = 0;
    ssize_t n;
    do n = ::read(failure[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(failure[0]);
    if (n == sizeof error) {
        kill();
        failStart(program, error);
    }
}

ReaderProcess::~ReaderProcess() { kill(); }

void ReaderProcess::reap(int options) {
    if (pid_ <= 0) return;
    int status = 0;
    pid_t done;
    do done = ::waitpid(pid_, &status, options);
    while (done < 0 && errno == EINTR);
    if (done == pid_ || done < 0) pid_ = -1;
}

void ReaderProcess::finish() {
    // A reader that has sent its last frame only has to return from main.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
        reap(WNOHANG);
        if (pid_ > 0) ::usleep(10'000);
    }
    kill();
}

void ReaderProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

}  // namespace corvane
