/*
 * Computes column widths from titles and sample texts, and keeps the user's own widths apart from
 * them. Event filters on two viewports drive it: a resize of the grid calls fit(), and mouse
 * buttons on the titles set userDragging_. The sectionResized handler uses that flag, together
 * with fitting_, to tell a user's drag from the widths fit() sets. Chosen widths are held by
 * column name, so they still apply when a listing changes the column order.
 */
#include "GridColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace corvane {

namespace {

constexpr int kCellPadding = 12;  // the cell's margins and grid line

}  // namespace

GridColumns::GridColumns(QTableView* grid)
    : QObject(grid),
      grid_(grid),
      gridViewport_(grid->viewport()),
      titlesViewport_(grid->horizontalHeader()->viewport()) {
    QHeaderView* titles = grid_->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    grid_->viewport()->installEventFilter(this);
    titles->viewport()->installEventFilter(this);
    // Only a drag of a title's edge is the user's choice; the header also
    // resizes sections by itself.
    connect(titles, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (fitting_ || !userDragging_) return;
        const QString name = columnName(column);
        if (name.isEmpty()) return;
        // The hash has no order of its own; userOrder_ remembers which column was sized first.
        if (!userWidths_.contains(name)) userOrder_ << name;
        userWidths_[name] = width;
    });
}

QString GridColumns::columnName(int column) const {
    const QAbstractItemModel* model = grid_->model();
    return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

QList<QPair<QString, int>> GridColumns::userWidths() const {
    QList<QPair<QString, int>> widths;
    for (const QString& name : userOrder_) widths.append({name, userWidths_.value(name)});
    return widths;
}

void GridColumns::setUserWidths(const QList<QPair<QString, int>>& widths) {
    userWidths_.clear();
    userOrder_.clear();
    // A name given twice keeps its first place but takes the last width: A 80, B 90, A 120 gives A
    // 120, B 90.
    for (const auto& [name, width] : widths) {
        if (!userWidths_.contains(name)) userOrder_ << name;
        userWidths_[name] = width;
    }
    fit();
}

bool GridColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gridViewport_ && event->type() == QEvent::Resize) fit();
    if (watched == titlesViewport_) {
        if (event->type() == QEvent::MouseButtonPress) userDragging_ = true;
        if (event->type() == QEvent::MouseButtonRelease) userDragging_ = false;
    }
    // The events are only watched; the grid and its header still handle them.
    return QObject::eventFilter(watched, event);
}

void GridColumns::fit() {
    const QAbstractItemModel* model = grid_->model();
    // Setting widths below can itself resize the viewport and lead back here; fitting_ stops that
    // second round.
    if (!model || fitting_) return;
    const int columns = model->columnCount();
    if (columns <= 0) return;
    const QFontMetrics text = grid_->fontMetrics();
    const QFontMetrics titles = grid_->horizontalHeader()->fontMetrics();
    const int available = std::max(1, grid_->viewport()->width());
    const int widest = std::max(1, available / 3);
    const int rows = std::min(model->rowCount(), kSampleRows);

    QList<int> widths(columns);
    QList<bool> fixed(columns, false);
    for (int c = 0; c < columns; ++c) {
        const QString name = columnName(c);
        if (userWidths_.contains(name)) {
            widths[c] = userWidths_.value(name);
            fixed[c] = true;
            continue;
        }
        const int title = titles.horizontalAdvance(name) + 2 * kCellPadding;
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content =
                std::max(content, text.horizontalAdvance(model->index(r, c).data().toString()));
        // The limit of a third binds the content, not the title. With 900 pixels available, a 500
        // pixel text is held to 300, but a title needing 320 gets 320.
        widths[c] = std::max(title, std::min(content + kCellPadding, widest));
    }
    // A wider grid than the columns need: the free ones share the rest.
    const int used = std::accumulate(widths.begin(), widths.end(), 0);
    const int freeColumns = static_cast<int>(std::count(fixed.begin(), fixed.end(), false));
    if (used < available && freeColumns > 0) {
        // Whole pixels only: 100 spare pixels over three free columns give 33 each and leave one
        // unused. User-sized columns get none.
        const int extra = (available - used) / freeColumns;
        for (int c = 0; c < columns; ++c)
            if (!fixed[c]) widths[c] += extra;
    }
    fitting_ = true;
    for (int c = 0; c < columns; ++c) grid_->setColumnWidth(c, widths[c]);
    fitting_ = false;
}

}  // namespace corvane
