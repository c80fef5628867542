#include "ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QSettings>

namespace corvane {

bool disableCoreDumps() {
    const struct rlimit none { 0, 0 };
    const bool limited = setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

void keepToolkitSettingsOutOfHome() {
    // A path below /dev/null can never be a folder, not even for root: the
    // toolkit's reads find nothing and its writes fail quietly.
    const QString nowhere = QStringLiteral("/dev/null/corvane-keeps-no-toolkit-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

}  // namespace corvane
