#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTableView;

namespace corvane {

// Sizes the grid's columns to their texts: each at least as wide as its title,
// at most a third of the grid, judged on the rows a listing shows first; when
// the grid is wider than the columns need, they share the rest. A column the
// user has sized by hand keeps the user's width (and is remembered by name).
class GridColumns : public QObject {
    Q_OBJECT
public:
    explicit GridColumns(QTableView* grid);

    // Widths the user chose, by column name.
    QList<QPair<QString, int>> userWidths() const;
    void setUserWidths(const QList<QPair<QString, int>>& widths);

    // Sizes every column again (after a listing, or when the grid resizes).
    void fit();

    // Rows whose texts decide the widths.
    static constexpr int kSampleRows = 64;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString columnName(int column) const;

    QTableView* grid_;
    // Kept apart: while the grid is being destroyed its viewports still send
    // events, and asking the grid for them then is no longer valid.
    QObject* gridViewport_;
    QObject* titlesViewport_;
    QHash<QString, int> userWidths_;
    QList<QString> userOrder_;
    bool fitting_ = false;
    bool userDragging_ = false;  // a mouse button is down on the titles
};

}  // namespace corvane
