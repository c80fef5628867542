#include "CustomerGrid.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "CustomerFilter.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "CustomerRecords.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "GridColumns.h"
#include "LayoutSizes.h"
#include "Session.h"
#include "StatusPanels.h"

namespace corvane {

namespace {

constexpr int kRowPadding = 6;       // a row's height beyond the font's
constexpr int kMinimumGridRows = 3;  // the grid shows at least these rows

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool isPlainKey(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The keys that open a pop-up menu from the keyboard.
bool isMenuKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Menu && isPlainKey(key)) ||
           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

}  // namespace

CustomerGrid::CustomerGrid(Session& session, StatusPanels& status, QWidget* page)
    : QObject(page), session_(session), status_(status), list_(session.customerList()) {
    setObjectName(QStringLiteral("customerGrid"));
    frame_ = layout::addFrame(page, "GroupBox2");
    view_ = new QTableView(frame_);
    view_->setObjectName(QStringLiteral("DBGrid1"));
    view_->setAccessibleName(QStringLiteral("客户列表"));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the button bar instead of walking its cells.
    view_->setTabKeyNavigation(false);
    view_->horizontalHeader()->setVisible(true);
    view_->verticalHeader()->setVisible(true);  // the indicator column
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows as high as the font needs, so that a screenful shows many of them.
    QHeaderView* rows = view_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(view_->fontMetrics().height() + kRowPadding);
    auto* frameLayout = new QVBoxLayout(frame_);
    const int margin = layout::kFrameMargin;
    frameLayout->setContentsMargins(margin, margin, margin, margin);
    frameLayout->addWidget(view_);

    menu_ = new QMenu(page->window());
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    menu_->setAccessibleName(QStringLiteral("列表菜单"));
    menu_->setFont(page->window()->font());  // menus are windows and do not inherit it
    actions_.listFollowingUp = addMenuItem("N17", QStringLiteral("列出所有:跟进中"));
    actions_.listNotClosed = addMenuItem("N18", QStringLiteral("列出所有:未成交"));
    actions_.listClosed = addMenuItem("N19", QStringLiteral("列出所有:已成交"));
    actions_.firstRow = addMenuItem("N1", QStringLiteral("转到第一行"));
    actions_.nextRow = addMenuItem("N2", QStringLiteral("转到下一行"));
    actions_.lastRow = addMenuItem("N3", QStringLiteral("转到最后一行"));
    actions_.deleteSelected = addMenuItem("N4", QStringLiteral("删除选中信息"));

    model_ = new CustomerListModel(list_, this);
    model_->setObjectName(QStringLiteral("DataSource1"));
    view_->setModel(model_);
    bindGridToQuery(view_, list_);
    columns_ = new GridColumns(view_);
    connect(model_, &QAbstractItemModel::modelReset, columns_, &GridColumns::fit);
    connect(model_, &QAbstractItemModel::modelReset, this, &CustomerGrid::hideRowVersion);
    // Rows the engine cannot read (a damaged page) show blank; its message
    // comes once, through the default handler.
    connect(list_, &Query::rowsUnreadable, this, [](const QString& message) {
        reportException(std::make_exception_ptr(StoreError(message)));
    });
    // The count text follows every new set of rows, whoever brought it (a
    // listing, a refresh after a change, the recycle bin, an import or a
    // restore): panel 0 and the grid never disagree.
    connect(list_, &Query::listReset, this, [this] {
        if (list_->isOpen()) status_.setText(0, countText(list_->recordCount()));
    });

    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowChosen();
    });
    // The first click of a double click has made the row current.
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowOpened();
    });
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(view_->viewport()->mapToGlobal(pos)); });
    // The title row opens the same menu.
    QHeaderView* titles = view_->horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QWidget::customContextMenuRequested, this,
            [this, titles](const QPoint& pos) { menu_->popup(titles->mapToGlobal(pos)); });

    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    // A few rows stay in sight however small the window gets.
    frame_->setMinimumHeight(view_->horizontalHeader()->sizeHint().height() +
                             kMinimumGridRows * rows->defaultSectionSize() + 2 * margin +
                             2 * view_->frameWidth());
}

CustomerGrid::~CustomerGrid() { releaseList(); }

void CustomerGrid::releaseList() {
    // The model reads the list, which may go right after the grid.
    if (!model_) return;
    if (view_) view_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

QAction* CustomerGrid::addMenuItem(const char* name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    menu_->addAction(action);
    return action;
}

void CustomerGrid::startFiltering(QLineEdit* box) {
    filter_ = new CustomerFilter(
        box, view_, list_,
        [this](const CustomerViewSettings& viewSettings) { return session_.keyView(viewSettings); },
        [this](const QString& column) { session_.prepareSort(view_, column); },
        [this](int panel, const QString& text) { status_.setText(panel, text); }, this);
}

void CustomerGrid::showListing(const QString& sql, const QStringList& values,
                               const QString& listingName) {
    status_.setText(0, countText(openCustomerList(*list_, sql, values)));
    // Panel 1 names what the grid lists (the filter box says what it filters).
    status_.setText(1, listingName);
    if (filter_) filter_->setListingName(listingName);
}

void CustomerGrid::resetSort() {
    if (filter_) filter_->resetSort();
}

void CustomerGrid::refreshAfterChange(const Query::ChangeNote& note) {
    // The change is stored. A list that was never opened (after a first start)
    // is opened now instead of reporting the closed list.
    if (list_->isOpen()) {
        list_->applyChange(note);
        status_.setText(0, countText(list_->recordCount()));
    } else {
        showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    }
}

void CustomerGrid::showReopenedList() {
    if (list_->isOpen())
        status_.setText(0, countText(list_->recordCount()));
    else
        showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
}

bool CustomerGrid::hasCurrentRow() const { return list_->recNo() >= 0; }

QString CustomerGrid::currentField(const QString& column) const { return list_->fieldText(column); }

bool CustomerGrid::hasField(const QString& column) const {
    for (int field = 0; field < list_->fieldCount(); ++field)
        if (list_->fieldName(field) == column) return true;
    return false;
}

void CustomerGrid::hideRowVersion() {
    const QString versionColumn = QString::fromUtf16(kRowVersionColumn);
    for (int field = 0; field < list_->fieldCount(); ++field)
        view_->setColumnHidden(field, list_->fieldName(field) == versionColumn);
}

QList<QPair<QString, int>> CustomerGrid::columnWidths() const { return columns_->userWidths(); }

void CustomerGrid::setColumnWidths(const QList<QPair<QString, int>>& widths) {
    columns_->setUserWidths(widths);
}

void CustomerGrid::openMenuAtCurrentRow() {
    const QModelIndex current = view_->currentIndex();
    const QRect cell = current.isValid() ? view_->visualRect(current) : QRect();
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    menu_->popup(view_->viewport()->mapToGlobal(at));
}

// Enter or Space loads the current row as a click does; the menu keys open
// the pop-up menu at the current row; Delete runs the menu's 删除选中信息 on
// the current row.
bool CustomerGrid::handleKey(QKeyEvent* key) {
    if (isMenuKey(key)) {
        openMenuAtCurrentRow();
        return true;
    }
    if (key->key() == Qt::Key_Delete && isPlainKey(key)) {
        if (list_->recNo() >= 0) actions_.deleteSelected->trigger();
        return true;
    }
    if ((isEnterKey(key) || key->key() == Qt::Key_Space) && isPlainKey(key)) {
        if (view_->currentIndex().isValid()) emit rowChosen();
        return true;
    }
    return false;
}

// The wheel moves the current row, one row a notch, as the arrow keys do.
bool CustomerGrid::handleWheel(QWheelEvent* wheel) {
    wheelAngle_ += wheel->angleDelta().y();
    const int notches = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAngle_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int rows = list_->recordCount();
    if (notches != 0 && rows > 0 && list_->recNo() >= 0) {
        const int target = std::clamp(list_->recNo() - notches, 0, rows - 1);
        guarded([&] { list_->setRecNo(target); });
    }
    wheel->accept();
    return true;
}

bool CustomerGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == view_->viewport() && event->type() == QEvent::Wheel)
        return handleWheel(static_cast<QWheelEvent*>(event));
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
