// The window's keyboard and mouse rules: Enter clicks the default button once
// there is one (or the focused button); every key that yields a character in
// the search box makes 查询 the default button; the grid loads its row on Enter
// or Space, opens its pop-up menu from the keyboard, and moves its current row
// with the mouse wheel, and Delete deletes its current row as 删除选中信息
// does; F5 refreshes and Ctrl+F goes to the filter box.
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "ErrorHandler.h"
#include "MainWindow.h"
#include "Query.h"

namespace corvane {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key press that yields a character: printable text, Enter or Backspace.
// Tab, Escape and Delete carry control characters as their text on X11
// ("\t", "\x1b", "\x7f") but type nothing.
std::optional<QChar> typedCharacter(const QKeyEvent* key) {
    if (isEnterKey(key)) return QChar(u'\r');
    if (key->key() == Qt::Key_Backspace) return QChar(u'\b');
    const QString text = key->text();
    if (text.isEmpty() || !text.front().isPrint()) return std::nullopt;
    return text.front();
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

void MainWindow::installKeyboardRules() {
    // Key presses: the search box's own event, and Enter for the default
    // button in every edit box and drop-down box, and on the buttons.
    // A drop-down box hands its keys on to its edit part directly, so an
    // event reaches the filter through one of the two, never both.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
    for (QComboBox* combo : findChildren<QComboBox*>()) combo->installEventFilter(this);
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);

    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, this,
            [this] { guarded([this] { refreshList(); }); });
    // Ctrl+F finds as users expect it to: any part of any field, and pinyin,
    // which is the filter box (查询 matches whole fields only).
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        if (pages_->currentWidget() != customersPage_) pages_->setCurrentWidget(customersPage_);
        filterBox_->setFocus(Qt::ShortcutFocusReason);
        filterBox_->selectAll();
    });
}

void MainWindow::openGridMenuAtCurrentRow() {
    const QModelIndex current = grid_->currentIndex();
    const QRect cell = current.isValid() ? grid_->visualRect(current) : QRect();
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    gridMenu_->popup(grid_->viewport()->mapToGlobal(at));
}

// Keys on the grid: Enter or Space loads the current row as a click does; the
// menu keys open the pop-up menu at the current row; Delete runs the menu's
// 删除选中信息 on the current row.
bool MainWindow::handleGridKey(QKeyEvent* key) {
    if (isMenuKey(key)) {
        openGridMenuAtCurrentRow();
        return true;
    }
    if (key->key() == Qt::Key_Delete && isPlainKey(key)) {
        if (customerList_->recNo() >= 0) deleteSelectedAction_->trigger();
        return true;
    }
    if ((isEnterKey(key) || key->key() == Qt::Key_Space) && isPlainKey(key)) {
        const QModelIndex current = grid_->currentIndex();
        if (current.isValid()) guarded([&] { loadClickedRecord(current.column()); });
        return true;
    }
    return false;
}

// The wheel moves the current row, one row a notch, as the arrow keys do.
bool MainWindow::handleGridWheel(QWheelEvent* wheel) {
    wheelAngle_ += wheel->angleDelta().y();
    const int notches = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAngle_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int rows = customerList_->recordCount();
    if (notches != 0 && rows > 0 && customerList_->recNo() >= 0) {
        const int target = std::clamp(customerList_->recNo() - notches, 0, rows - 1);
        guarded([&] { customerList_->setRecNo(target); });
    }
    wheel->accept();
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        handleGridKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == grid_->viewport() && event->type() == QEvent::Wheel)
        return handleGridWheel(static_cast<QWheelEvent*>(event));
    const bool inSearchKey = watched == searchBox_ || watched == searchBox_->lineEdit();
    // The search box applies the Enter rule itself, before its key-press event:
    // the Enter that makes the default button must not also click it.
    if (inSearchKey) return handleSearchKeyEvent(event) || QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && handleEnterKey(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

// Enter in an edit box or drop-down box clicks the default button once there
// is one; Enter on a focused button clicks that button.
bool MainWindow::handleEnterKey(QObject* watched, QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnterKey(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (!button->isEnabled()) return false;
        button->click();
        return true;
    }
    if (!defaultButton_ || !defaultButton_->isVisible() || !defaultButton_->isEnabled())
        return false;
    defaultButton_->click();
    return true;
}

// Every key press in the search box that yields a character, typed or
// committed by an input method, is its key-press event. The Enter rule comes
// first, as a default button takes Enter before the box sees it.
bool MainWindow::handleSearchKeyEvent(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnterKey(key) && handleEnterKey(searchBox_, event)) return true;
        if (const auto typed = typedCharacter(key)) guarded([&] { searchKeyTyped(*typed); });
    } else if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        for (const QChar ch : input->commitString()) guarded([&] { searchKeyTyped(ch); });
    }
    return false;
}

}  // namespace corvane
