/*
 * Gathers PNGs from the Qt resources into one multi-size icon, which becomes the application-wide
 * window icon.
 */
#include "ApplicationIcon.h"

#include <QApplication>

namespace corvane {

QIcon applicationIcon() {
    QIcon icon;
    // One arg() call fills both %1 marks, so 16 gives the folder 16x16.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/org.corvane.Corvane.png").arg(size),
                     QSize(size, size));
    return icon;
}

void installApplicationIcon() { QApplication::setWindowIcon(applicationIcon()); }

}  // namespace corvane
