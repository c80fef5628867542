#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "CustomerListModel.h"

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

// The window's grid over `list`, with its model and the window's size, shown
// and exposed so that it paints.
struct ShownGrid {
    explicit ShownGrid(Query& list) : model(&list) {
        grid.setModel(&model);
        bindGridToQuery(&grid, &list);
        grid.resize(875, 246);
        grid.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    CustomerListModel model;  // declared first: the grid goes before it
    Grid grid;
};

}  // namespace corvane::bench
