#pragma once

#include <QAbstractTableModel>

class QTableView;

namespace corvane {

class Query;

// The grid's view of the customer list: one column per field,
// titled with its name, one row per record, read through the list's page cache.
// Read-only: records change through the window's commands only. An open list
// without records shows one blank row; a closed list one blank column with one
// blank row. The row header marks the current row.
class CustomerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CustomerListModel(Query* query, QObject* parent = nullptr);

    Query* query() const { return query_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The mark of the current row in the row header.
    static const QString kCurrentRowMark;

private:
    void markCurrentRow(int row);

    Query* query_;
    int markedRow_ = -1;
};

// Keeps the grid's current row and the list's current row as one, both ways.
// Call after the grid has been given its CustomerListModel.
void bindGridToQuery(QTableView* grid, Query* query);

}  // namespace corvane
