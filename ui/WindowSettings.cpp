/*
 * Keeps the window's place, column widths and export folder as separate keys of one INI group.
 * Each call opens its own short-lived QSettings, so no state is held between calls, and a setter's
 * change is written out at the latest when that object is destroyed. Setters return silently
 * unless Settings::mayRemember() agrees; getters read without asking.
 */
#include "WindowSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "Settings.h"

namespace corvane {

namespace {

// Remembering is a convenience: nothing here reports a failed write, and a
// file its owner made read-only is not written at all (see the setters).
QSettings windowSection() { return QSettings(Settings::iniPath(), QSettings::IniFormat); }

const QString kGroup = QStringLiteral("Window");

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QString WindowSettings::exportFolder() {
    QSettings settings = windowSection();
    const QString remembered = settings.value(kGroup + QStringLiteral("/ExportFolder")).toString();
    // The folder may have been deleted or renamed since it was stored, so it is checked again on
    // each read.
    if (isFolder(remembered)) return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return documents;
    return QDir::homePath();
}

void WindowSettings::setExportFolder(const QString& folder) {
    if (!Settings::mayRemember()) return;
    QSettings settings = windowSection();
    // Exporting to the same folder again leaves the file unwritten.
    if (settings.value(kGroup + QStringLiteral("/ExportFolder")).toString() == folder) return;
    settings.setValue(kGroup + QStringLiteral("/ExportFolder"), folder);
}

QRect WindowSettings::windowGeometry() {
    return windowSection().value(kGroup + QStringLiteral("/Geometry")).toRect();
}

void WindowSettings::setWindowGeometry(const QRect& frame) {
    if (!Settings::mayRemember()) return;
    QSettings settings = windowSection();
    settings.setValue(kGroup + QStringLiteral("/Geometry"), frame);
}

QList<QPair<QString, int>> WindowSettings::columnWidths() {
    QList<QPair<QString, int>> widths;
    const QStringList entries =
        windowSection().value(kGroup + QStringLiteral("/ColumnWidths")).toStringList();
    for (const QString& entry : entries) {
        // Splitting at the last colon lets a column name contain colons itself: "A:B:120" gives
        // "A:B" and 120.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int width = entry.mid(colon + 1).toInt(&ok);
        // Malformed entries are dropped one by one: "120" has no colon (-1), ":120" has no name
        // (0), and "A:x" or "A:0" has no usable width.
        if (colon > 0 && ok && width > 0) widths.append({entry.left(colon), width});
    }
    return widths;
}

void WindowSettings::setColumnWidths(const QList<QPair<QString, int>>& widths) {
    QStringList entries;
    for (const auto& [name, width] : widths)
        entries << name + QLatin1Char(':') + QString::number(width);
    if (!Settings::mayRemember()) return;
    QSettings settings = windowSection();
    settings.setValue(kGroup + QStringLiteral("/ColumnWidths"), entries);
}

}  // namespace corvane
