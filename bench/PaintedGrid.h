#pragma once

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

namespace corvane::bench {

// The grid as the window has it, with its pending layout reachable.
class Grid : public QTableView {
public:
    using QTableView::executeDelayedItemsLayout;
};

// Until the grid shows the list: its pending layout done, its cells and row
// header painted. Timers (the list's background slices) do not run here.
inline void paint(Grid& grid) {
    QCoreApplication::sendPostedEvents();
    grid.executeDelayedItemsLayout();
    grid.viewport()->repaint();
    grid.verticalHeader()->viewport()->repaint();
}

}  // namespace corvane::bench
