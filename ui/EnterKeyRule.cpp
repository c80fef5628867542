#include "EnterKeyRule.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace corvane {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key press that yields a character: printable text, Enter or Backspace.
// Tab, Escape and Delete carry control characters as their text on X11
// ("\t", "\x1b", "\x7f") but type nothing.
bool typesCharacter(const QKeyEvent* key) {
    if (isEnterKey(key) || key->key() == Qt::Key_Backspace) return true;
    const QString text = key->text();
    return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

EnterKeyRule::EnterKeyRule(QWidget* window, QComboBox* searchBox, QPushButton* searchButton)
    : QObject(window),
      searchBox_(searchBox),
      searchEdit_(searchBox->lineEdit()),
      searchButton_(searchButton) {
    setObjectName(QStringLiteral("enterKeyRule"));
    // A drop-down box hands its keys on to its edit part directly, so an
    // event reaches the rule through one of the two, never both.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) edit->installEventFilter(this);
    for (QComboBox* combo : window->findChildren<QComboBox*>()) combo->installEventFilter(this);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(this);
}

void EnterKeyRule::makeDefaultButton(QPushButton* button) {
    if (defaultButton_ == button) return;
    if (defaultButton_) defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) button->setDefault(true);
}

bool EnterKeyRule::eventFilter(QObject* watched, QEvent* event) {
    // The search box applies the Enter rule itself, before its key-press
    // event: the Enter that makes the default button must not also click it.
    if (isSearchBox(watched)) return handleSearchKeyEvent(event);
    if (event->type() == QEvent::KeyPress && handleEnterKey(watched, event)) return true;
    return false;
}

bool EnterKeyRule::isSearchBox(const QObject* object) const {
    return object && (object == searchBox_ || object == searchEdit_);
}

bool EnterKeyRule::handleEnterKey(QObject* watched, QEvent* event) {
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

bool EnterKeyRule::handleSearchKeyEvent(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnterKey(key) && handleEnterKey(searchBox_, event)) return true;
        if (typesCharacter(key)) makeDefaultButton(searchButton_);
    } else if (event->type() == QEvent::InputMethod) {
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            makeDefaultButton(searchButton_);
    }
    return false;
}

}  // namespace corvane
