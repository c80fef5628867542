/*
 * Adapts a Query to Qt's table model and ties a grid's current cell to the query's current record.
 * Cell texts are read from the query when a view asks; the model itself stores only the row last
 * marked in the header. The query's reset signals become a model reset, and its row changes
 * repaint the two headers concerned. Once bindGridToQuery has run, a move in the grid or in the
 * query is passed on to the other.
 */
#include "CustomerListModel.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <memory>

#include "Error.h"
#include "Query.h"

namespace corvane {

const QString CustomerListModel::kCurrentRowMark = QStringLiteral("▶");

CustomerListModel::CustomerListModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
    markedRow_ = query_->recNo();
    connect(query_, &Query::listAboutToReset, this, [this] { beginResetModel(); });
    connect(query_, &Query::listReset, this, [this] {
        // Taken before endResetModel, because views read everything again then; the next move must
        // start from the new row.
        markedRow_ = query_->recNo();
        endResetModel();
    });
    connect(query_, &Query::currentRowChanged, this, &CustomerListModel::markCurrentRow);
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The grid always has a row to click, blank when there is no record.
    return std::max(1, query_->recordCount());
}

int CustomerListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return std::max(1, query_->fieldCount());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    // The blank filler row and column pass checkIndex, as rowCount and columnCount never go below
    // 1. With no records, row 0 stops here because 0 >= 0.
    if (index.row() >= query_->recordCount() || index.column() >= query_->fieldCount())
        return QString();
    try {
        return query_->text(index.row(), index.column());
    } catch (const StoreError&) {
        // A page that cannot be read shows blank; the next command reports
        // the engine's trouble.
        return QString();
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return QVariant();
        return query_->displayLabel(section);
    }
    if (section < 0 || section >= rowCount()) return QVariant();
    // The mark follows the query's own position; markedRow_ only tells which old header to
    // repaint.
    return section == query_->recNo() ? kCurrentRowMark : QString();
}

Qt::ItemFlags CustomerListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A move from row 4 to 7 repaints headers 4 and 7. Rows outside the model, such as -1, are
// skipped.
void CustomerListModel::markCurrentRow(int row) {
    const int old = markedRow_;
    markedRow_ = row;
    if (old == row) return;
    const int rows = rowCount();
    if (old >= 0 && old < rows) emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows) emit headerDataChanged(Qt::Vertical, row, row);
}

void bindGridToQuery(QTableView* grid, Query* query) {
    // The column the user stands in survives the list's resets, which clear
    // the grid's current cell.
    auto column = std::make_shared<int>(0);
    // Setting another model gives the grid another selection model, which this connection would
    // not follow.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, query,
                     [query, column](const QModelIndex& current) {
                         if (!current.isValid()) return;
                         *column = current.column();
                         query->setRecNo(current.row());
                     });
    QObject::connect(query, &Query::currentRowChanged, grid, [grid, column](int row) {
        QAbstractItemModel* model = grid->model();
        if (row < 0 || !model) return;
        const QModelIndex current = grid->currentIndex();
        // Ends the round trip: a move that began in the grid comes back with the row it already
        // has.
        if (current.isValid() && current.row() == row) return;
        // With column 5 remembered and a list of 3 columns, the cell lands in column 2.
        grid->setCurrentIndex(model->index(row, std::min(*column, model->columnCount() - 1)));
    });
    // Start together with the list.
    if (query->recNo() >= 0 && grid->model())
        grid->setCurrentIndex(grid->model()->index(query->recNo(), 0));
}

}  // namespace corvane
