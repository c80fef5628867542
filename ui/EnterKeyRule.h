#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>

class QComboBox;
class QWidget;

namespace corvane {

// Enter in an edit box or drop-down box of the window clicks the default
// button once there is one; Enter on a focused button clicks that button.
// Every key that yields a character in the search box (Enter and Backspace
// included, typed or committed by an input method) makes 查询 the default
// button.
class EnterKeyRule : public QObject {
    Q_OBJECT
public:
    // Watches the edit boxes, drop-down boxes and buttons `window` holds now.
    EnterKeyRule(QWidget* window, QComboBox* searchBox, QPushButton* searchButton);

    void makeDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return defaultButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleSearchKeyEvent(QEvent* event);
    bool handleEnterKey(QObject* watched, QEvent* event);

    bool isSearchBox(const QObject* object) const;

    // Weak, and as plain objects: the window's widgets may still send events
    // while they are destroyed, after the rule's owner has gone.
    QPointer<QObject> searchBox_;
    QPointer<QObject> searchEdit_;
    QPointer<QPushButton> searchButton_;
    QPointer<QPushButton> defaultButton_;
};

}  // namespace corvane
