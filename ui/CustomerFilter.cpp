/*
 * Turns the filter box and clicks on column titles into one key view of the customer list. Both
 * inputs change settings_, and showView() has viewOf_ build a view from it, hands that to the list
 * and rewrites the status panels. Typing reaches applyNow() through the pause timer, while Enter
 * and emptying the box go there directly. The box, grid and list are borrowed pointers that must
 * stay valid while the filter is in use.
 */
#include "CustomerFilter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "CustomerList.h"
#include "ErrorHandler.h"
#include "Query.h"

namespace corvane {

CustomerFilter::CustomerFilter(QLineEdit* box, QTableView* grid, Query* list, ViewMaker viewOf,
                               SortPreparation prepareSort,
                               std::function<void(int, const QString&)> setPanel, QObject* parent)
    : QObject(parent),
      box_(box),
      grid_(grid),
      list_(list),
      viewOf_(std::move(viewOf)),
      prepareSort_(std::move(prepareSort)),
      setPanel_(std::move(setPanel)) {
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, [this] { applyNow(); });
    connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptied: the full listing comes back at once.
        if (text.trimmed().isEmpty())
            applyNow();
        else
            pause_.start();
    });
    box_->installEventFilter(this);

    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { guarded([&] { sortByColumn(section); }); });
}

bool CustomerFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // clear() emits textChanged with an empty text, which applies the full listing without
            // the pause.
            box_->clear();
            return true;
        }
        // Enter filters at once rather than clicking a default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            applyNow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CustomerFilter::applyNow() {
    // Stops a pending pause, so that Enter is not followed by a second run for the same text.
    pause_.stop();
    const QString text = box_->text();
    if (text == settings_.filterText) return;
    const bool wasFiltered = settings_.filtered();
    settings_.filterText = text;
    if (!wasFiltered && !settings_.filtered()) return;  // blank before and after
    guarded([this] { showView(); });
}

void CustomerFilter::setListingName(const QString& name) {
    listingName_ = name;
    // The caller has already written the name to the panel, so it is overwritten only while a
    // filter is on.
    if (settings_.filtered()) setPanel_(1, filterCaption());
}

QString CustomerFilter::filterCaption() const {
    return QStringLiteral("筛选: ") + settings_.filterText.trimmed();
}

void CustomerFilter::resetSort() {
    if (!settings_.sorted()) return;
    settings_.sortColumn.clear();
    settings_.descending = false;
    showSortIndicator();
    // The list is about to be opened again: the new view applies then.
    list_->close();
    list_->setKeyView(viewOf_(settings_));
}

void CustomerFilter::sortByColumn(int section) {
    const QString column = list_->fieldName(section);
    if (column.isEmpty()) return;
    // Clicks on one title go ascending, descending, ascending; another title starts ascending
    // again.
    if (settings_.sortColumn == column) {
        settings_.descending = !settings_.descending;
    } else {
        settings_.sortColumn = column;
        settings_.descending = false;
    }
    showSortIndicator();
    // Must come before showView(), whose view may need the sort keys made here.
    prepareSort_(column);
    showView();
}

void CustomerFilter::showSortIndicator() {
    QHeaderView* header = grid_->horizontalHeader();
    // Stays -1 when nothing is sorted or the list has no such column, and the arrow is then
    // hidden.
    int section = -1;
    for (int f = 0; f < list_->fieldCount() && settings_.sorted(); ++f)
        if (list_->fieldName(f) == settings_.sortColumn) section = f;
    header->setSortIndicatorShown(section >= 0);
    header->setSortIndicator(section,
                             settings_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CustomerFilter::showView() {
    // The view is set on a closed list too; only the panels need an open one to count.
    list_->setKeyView(viewOf_(settings_));
    if (!list_->isOpen()) return;
    setPanel_(0, countText(list_->recordCount()));
    setPanel_(1, settings_.filtered() ? filterCaption() : listingName_);
}

}  // namespace corvane
