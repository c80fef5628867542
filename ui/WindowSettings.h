#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

namespace corvane {

// What the window remembers between runs, in a section of its own of
// Corvane.ini ([Window]): its place and size, the grid's column widths as the
// user left them, and the folder last exported to. The installation's own
// settings in that file are never touched.
class WindowSettings {
public:
    // The folder the save dialog starts in: the one last exported to while it
    // still exists, else the user's documents folder, else the home folder.
    static QString exportFolder();
    static void setExportFolder(const QString& folder);

    // The window's frame rectangle, in the screen's logical pixels; an empty
    // rectangle when none is remembered.
    static QRect windowGeometry();
    static void setWindowGeometry(const QRect& frame);

    // Column widths of the grid by column name; empty when none remembered.
    static QList<QPair<QString, int>> columnWidths();
    static void setColumnWidths(const QList<QPair<QString, int>>& widths);
};

}  // namespace corvane
