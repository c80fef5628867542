#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace corvane {

// Every message box of the program goes through here, so that tests can
// answer them without a modal loop (see ModalScript).
enum class BoxIcon { None, Information, Warning, Critical, Question };

// A message box with its own caption, icon and buttons; returns the button
// the user pressed (the escape button when the box was closed).
QMessageBox::StandardButton messageBox(QWidget* owner, const QString& text, const QString& caption,
                                       BoxIcon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton);

// The application's plain message: its title as caption, no icon, OK.
void showMessage(const QString& text);

// The application's error box: its title as caption, the error icon, OK. A "."
// is added when the text's last character comes after "." in code order,
// unless the text already ends a sentence (。！？!?…).
void showErrorMessage(const QString& text);
QString withClosingDot(const QString& text);

// The caption of boxes that give none of their own. Kept apart from Qt's
// display name, which the desktop would append to every window title.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The window that owns boxes and dialogs: the active window, else the main one.
QWidget* dialogOwner();

}  // namespace corvane
