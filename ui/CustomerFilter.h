#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "CustomerView.h"

class QLineEdit;
class QTableView;

namespace corvane {

class Query;

// The filter box and the column sort of the customer grid. The grid follows
// the box a short pause after the last key; a click on a column's title sorts
// by it, a second click the other way. Both apply to whatever the list holds
// and stay through 刷新 and changes; the listing commands reset the sort.
class CustomerFilter : public QObject {
    Q_OBJECT
public:
    // The key view of the engine that holds the customers, for a filter
    // text and sort (see customerView()).
    using ViewMaker = std::function<Query::KeyView(const CustomerViewSettings&)>;
    // Readies the engine for sorting by a column (the file makes its sort
    // keys first, with progress); may do nothing.
    using SortPreparation = std::function<void(const QString& column)>;

    // `setPanel` writes a status panel (0: the count, 1: what is filtered).
    CustomerFilter(QLineEdit* box, QTableView* grid, Query* list, ViewMaker viewOf,
                   SortPreparation prepareSort, std::function<void(int, const QString&)> setPanel,
                   QObject* parent = nullptr);

    // The pause after the last key before the grid follows.
    static constexpr int kPauseMs = 150;

    // A listing command is about to open the list: it shows in its statement's
    // order again (the filter stays).
    void resetSort();

    // A listing was opened and status panel 1 given its name: while a filter is
    // on, the panel says what is filtered instead, and the name comes back when
    // the filter goes.
    void setListingName(const QString& name);

    // Applies the box's text now, without waiting for the pause.
    void applyNow();

    const CustomerViewSettings& viewSettings() const { return settings_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortByColumn(int section);
    void showView();
    void showSortIndicator();
    QString filterCaption() const;

    QLineEdit* box_;
    QTableView* grid_;
    Query* list_;
    ViewMaker viewOf_;
    SortPreparation prepareSort_;
    std::function<void(int, const QString&)> setPanel_;
    QTimer pause_;
    CustomerViewSettings settings_;
    QString listingName_;
};

}  // namespace corvane
