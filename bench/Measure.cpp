/*
 * Gives the benchmark sections their clock, their median and their view of this process's memory.
 * Times come from the steady clock, so a change of the system time does not bend them. Memory
 * comes from Linux's /proc: resetPeakMemory goes before the work, processMemory after it.
 */
#include "Measure.h"

#include <malloc.h>
#include <sqlite3.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Connection.h"

namespace corvane::bench {

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// Takes a copy because it sorts. 4, 1, 3 gives 3; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5; no values
// give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

ProcessMemory processMemory() {
    ProcessMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    // If the file cannot be opened, both figures stay 0.
    if (!status.open(QIODevice::ReadOnly)) return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   5120 kB" becomes three words after simplified(), and the second is the number.
        const auto kib = [&line] { return line.simplified().split(' ').value(1).toLongLong(); };
        if (line.startsWith("VmHWM:")) memory.peakKiB = kib();
        if (line.startsWith("VmRSS:")) memory.currentKiB = kib();
    }
    return memory;
}

void resetPeakMemory() {
    // Heap the allocator still keeps from earlier work goes back to the system
    // first, so the new peak counts only what is used from now on.
    malloc_trim(0);
    // Writing 5 to clear_refs resets the peak resident size (Linux).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");
}

double rawRead(Connection& connection, const QString& sql, const QStringList& values) {
    return secondsOf([&] {
        Statement statement(connection, sql);
        statement.bindTexts(values);
        sqlite3_stmt* stmt = statement.raw();
        const int columns = sqlite3_column_count(stmt);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                // The length is asked after sqlite3_column_text, so it is that of the text form; a
                // NULL adds nothing.
                bytes += text ? static_cast<size_t>(sqlite3_column_bytes(stmt, c)) : 0;
            }
        }
        if (bytes == 0) std::fprintf(stderr, "R read nothing\n");
    });
}

}  // namespace corvane::bench
