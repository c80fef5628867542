// The window's keyboard rules: Enter clicks the default button once there is
// one (or the focused button), and every key that yields a character in the
// search box makes 查询 the default button.
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "ErrorHandler.h"
#include "MainWindow.h"

namespace corvane {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key press that yields a character: printable text, Enter or Backspace.
std::optional<QChar> typedCharacter(const QKeyEvent* key) {
    if (!key->text().isEmpty()) return key->text().front();
    if (isEnterKey(key)) return QChar(u'\r');
    if (key->key() == Qt::Key_Backspace) return QChar(u'\b');
    return std::nullopt;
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
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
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
