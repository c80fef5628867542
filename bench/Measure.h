#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace corvane {
class Connection;
}

namespace corvane::bench {

// Wall-clock seconds that `work` takes.
double secondsOf(const std::function<void()>& work);
double median(std::vector<double> values);

// R, the naive floor: a raw sqlite3_step loop reading every column of every
// row of `sql` as text. Returns its seconds.
double rawRead(Connection& connection, const QString& sql, const QStringList& values = {});

// Resident memory of this process from /proc/self/status, in KiB.
struct ProcessMemory {
    qint64 peakKiB = 0;     // VmHWM
    qint64 currentKiB = 0;  // VmRSS
};
ProcessMemory processMemory();
// Returns freed heap to the system and starts the peak (VmHWM) afresh from
// the current resident size.
void resetPeakMemory();

}  // namespace corvane::bench
