/*
 * Shows the deleted records in a table and puts them back, deletes them for good or clears the
 * bin. The model keeps a snapshot of keys and fetches row texts when the view asks for them; the
 * dialog turns selected rows into keys and hands those to the store. Row numbers hold only until
 * the next reload, so each command collects what it needs first, changes the store, reloads the
 * model and then refreshes the summary and buttons, in that order.
 */
#include "RecycleBinDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "Dialogs.h"
#include "RecycleBinStore.h"

namespace corvane {

// The first load happens here, so the model already has its rows when a view is attached.
RecycleBinModel::RecycleBinModel(RecycleBinStore& bin, QObject* parent)
    : QAbstractTableModel(parent), bin_(bin), columns_(recyclebin::displayColumns()) {
    reload();
}

void RecycleBinModel::reload() {
    beginResetModel();
    // Cached pages are found by row position. Once the keys change, the same page number stands
    // for other records, so the cache has to go with them.
    pages_.clear();
    keys_ = bin_.keysNewestFirst();
    endResetModel();
}

int RecycleBinModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int RecycleBinModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Fetches texts by page. Row 130 lies on page 2, which covers rows 128 to 191, and is entry 2
// there. Entries are matched to keys by position alone, so the store's rows must come in the order
// of the keys passed. A missing row or column gives an empty text.
QVariant RecycleBinModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const int page = index.row() / kPageRows;
    auto found = pages_.find(page);
    if (found == pages_.end()) {
        // Bounds the cache: with 17 pages held, the next miss drops them all before inserting, so
        // at most 17 pages of 64 rows stay in memory.
        if (pages_.size() > 16) pages_.clear();
        const QList<qint64> keys = keys_.mid(page * kPageRows, kPageRows);
        found = pages_.insert(page, bin_.rows(keys));
    }
    const QStringList row = found->value(index.row() % kPageRows);
    return row.value(index.column());
}

QVariant RecycleBinModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return columns_.value(section);
    return section + 1;
}

RecycleBinDialog::RecycleBinDialog(RecycleBinStore& bin, QWidget* parent)
    : QDialog(parent), bin_(bin) {
    setObjectName(QStringLiteral("recycleBinDialog"));
    setWindowTitle(QStringLiteral("回收站"));
    resize(900, 480);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("recycleBinSummary"));
    model_ = new RecycleBinModel(bin_, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("recycleBinView"));
    view_->setAccessibleName(QStringLiteral("回收站中的记录"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTabKeyNavigation(false);  // Tab goes on to the buttons
    view_->verticalHeader()->setDefaultSectionSize(22);
    view_->horizontalHeader()->setDefaultSectionSize(110);

    auto* buttons = new QDialogButtonBox(this);
    restoreButton_ = buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::ActionRole);
    restoreButton_->setObjectName(QStringLiteral("restoreButton"));
    purgeButton_ = buttons->addButton(QStringLiteral("永久删除"), QDialogButtonBox::ActionRole);
    purgeButton_->setObjectName(QStringLiteral("purgeButton"));
    emptyButton_ = buttons->addButton(QStringLiteral("清空回收站"), QDialogButtonBox::ActionRole);
    emptyButton_->setObjectName(QStringLiteral("emptyButton"));
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    // Auto-default buttons would let Enter in the dialog press one of them, such as the restore
    // button.
    for (QPushButton* button : {restoreButton_, purgeButton_, emptyButton_, close})
        button->setAutoDefault(false);
    connect(restoreButton_, &QPushButton::clicked, this, &RecycleBinDialog::restoreSelected);
    connect(purgeButton_, &QPushButton::clicked, this, &RecycleBinDialog::purgeSelected);
    connect(emptyButton_, &QPushButton::clicked, this, &RecycleBinDialog::emptyBin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateState(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(view_);
    layout->addWidget(buttons);
    // The newest deletion is the one most often put back.
    if (model_->rowCount() > 0) view_->selectRow(0);
    view_->setFocus();
    // Needed for an empty bin, where no row gets selected and so no selection signal sets the text
    // and the buttons.
    updateState();
}

// Translates rows to keys through the model's current snapshot, so it has to run before a reload.
QList<qint64> RecycleBinDialog::selectedKeys() const {
    QList<qint64> keys;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        keys << model_->keyAt(index.row());
    return keys;
}

// Puts the outcome of a command before the current count. The message is not stored: the next
// selection change calls this without one and leaves just the count.
void RecycleBinDialog::updateState(const QString& message) {
    const int rows = model_->rowCount();
    QString text = rows == 0 ? QStringLiteral("回收站是空的。")
                             : QStringLiteral("回收站中有 %1 条记录，最近删除的在最前。").arg(rows);
    if (!message.isEmpty()) text = message + QStringLiteral("  ") + text;
    summary_->setText(text);
    const bool selected = view_->selectionModel()->hasSelection();
    restoreButton_->setEnabled(selected);
    purgeButton_->setEnabled(selected);
    emptyButton_->setEnabled(rows > 0);
}

// Reports the store's own counts rather than the size of the selection, and mentions renumbering
// only when some record got a new number.
void RecycleBinDialog::restoreSelected() {
    const QList<qint64> keys = selectedKeys();
    if (keys.isEmpty()) return;
    const recyclebin::RestoreResult result = bin_.restore(keys);
    model_->reload();
    QString message = QStringLiteral("已恢复 %1 条记录").arg(result.restored);
    if (result.renumbered > 0)
        message +=
            QStringLiteral("（其中 %1 条的序号已被占用，使用了新的序号）").arg(result.renumbered);
    // The reset clears the selection without a selectionChanged signal, so the buttons are updated
    // by this call.
    updateState(message + QStringLiteral("。"));
    emit restored();
}

void RecycleBinDialog::purgeSelected() {
    const QList<qint64> keys = selectedKeys();
    if (keys.isEmpty()) return;
    // The keys were taken before the question, so the number shown and the records purged are the
    // same set. Cancel is the default button.
    const auto answer = messageBox(
        this, QStringLiteral("永久删除选中的 %1 条记录？删除后无法恢复。").arg(keys.size()),
        QStringLiteral("回收站"), BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    bin_.purge(keys);
    model_->reload();
    updateState(QStringLiteral("已永久删除 %1 条记录。").arg(keys.size()));
}

void RecycleBinDialog::emptyBin() {
    // The number in the question is that of the model's last reload, not a fresh count from the
    // store.
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const auto answer = messageBox(
        this, QStringLiteral("清空回收站，永久删除其中的 %1 条记录？删除后无法恢复。").arg(rows),
        QStringLiteral("回收站"), BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    bin_.empty();
    model_->reload();
    updateState(QStringLiteral("回收站已清空。"));
}

}  // namespace corvane
