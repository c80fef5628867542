#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include "Query.h"

class QAction;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QWheelEvent;
class QWidget;

namespace corvane {

class CustomerFilter;
class CustomerListModel;
class GridColumns;
class Session;
class StatusPanels;

// The customer grid (DBGrid1 in the frame GroupBox2) over the session's
// customer list (FDQuery1, through its model DataSource1): the column widths,
// the filter of the filter box and the column sort, the pop-up menu
// (PopupMenu1), and the grid's keyboard and wheel rules. Status panel 0
// follows the list's count whoever brings new rows.
class CustomerGrid : public QObject {
    Q_OBJECT
public:
    // The actions of the pop-up menu, connected by the window to the commands.
    struct MenuActions {
        QAction* listFollowingUp = nullptr;  // N17 列出所有:跟进中
        QAction* listNotClosed = nullptr;    // N18 列出所有:未成交
        QAction* listClosed = nullptr;       // N19 列出所有:已成交
        QAction* firstRow = nullptr;         // N1 转到第一行
        QAction* nextRow = nullptr;          // N2 转到下一行
        QAction* lastRow = nullptr;          // N3 转到最后一行
        QAction* deleteSelected = nullptr;   // N4 删除选中信息
    };

    CustomerGrid(Session& session, StatusPanels& status, QWidget* page);
    ~CustomerGrid() override;

    QGroupBox* frame() const { return frame_; }
    QTableView* view() const { return view_; }
    Query* list() const { return list_; }
    CustomerListModel* model() const { return model_; }
    CustomerFilter* filter() const { return filter_; }
    const MenuActions& menuActions() const { return actions_; }

    // From now on the box filters the grid. Called once the window's Enter
    // rule is in place: the box takes its own Enter and Escape before it.
    void startFiltering(QLineEdit* box);

    // Lists the customers of `sql`; status panels 0 and 1 show the count and
    // `listingName`.
    void showListing(const QString& sql, const QStringList& values, const QString& listingName);
    // A listing command is about to run: rows in its statement's order again.
    void resetSort();
    // After a change command's statement: the list follows the change noted
    // before it (Query::applyChange), or lists all customers when it was never
    // opened.
    void refreshAfterChange(const Query::ChangeNote& note = {});
    // After a command that closed the list around its work and opened it
    // again (delete-all): the rows are fresh already, so only the count
    // follows; a list that was never opened is opened now.
    void showReopenedList();

    bool hasCurrentRow() const;
    // A field of the current row, by column name.
    QString currentField(const QString& column) const;
    // Whether the list has the column (the row version only where the
    // engine keeps one).
    bool hasField(const QString& column) const;

    // Widths the user gave the columns, by column name.
    QList<QPair<QString, int>> columnWidths() const;
    void setColumnWidths(const QList<QPair<QString, int>>& widths);

    // Detaches the model before the list goes.
    void releaseList();

signals:
    // A click, Enter or Space on a row: the row is to be loaded.
    void rowChosen();
    // A double click on a row.
    void rowOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addMenuItem(const char* name, const QString& caption);
    bool handleKey(QKeyEvent* key);
    bool handleWheel(QWheelEvent* wheel);
    void openMenuAtCurrentRow();
    // The row version is the engine's bookkeeping, not the user's.
    void hideRowVersion();

    Session& session_;
    StatusPanels& status_;
    Query* list_;
    QGroupBox* frame_ = nullptr;
    QPointer<QTableView> view_;
    CustomerListModel* model_ = nullptr;
    GridColumns* columns_ = nullptr;
    CustomerFilter* filter_ = nullptr;
    QMenu* menu_ = nullptr;
    MenuActions actions_;
    int wheelAngle_ = 0;  // wheel turn not yet worth a whole row
};

}  // namespace corvane
