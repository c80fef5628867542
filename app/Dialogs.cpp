/*
 * Shows the program's message boxes and supplies their caption and owner. The plain and error
 * messages both go through messageBox(), which takes its answer from an active ModalScript or else
 * runs a real box. The caption is one text for the whole process, empty until
 * setApplicationTitle() is called.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QWidget>

#include "ModalScript.h"

namespace corvane {

namespace {

QMessageBox::Icon toQt(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Critical:
            return QMessageBox::Critical;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

namespace {
QString& title() {
    static QString t;
    return t;
}
}  // namespace

QString applicationTitle() { return title(); }

void setApplicationTitle(const QString& text) { title() = text; }

QWidget* dialogOwner() {
    // The active window may itself be a dialog; owning the box by it keeps the box in front of
    // that dialog.
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The check goes by class name through the meta-object, so this code needs no header of
        // the main window.
        if (top->isVisible() && top->inherits("QMainWindow")) return top;
    }
    return nullptr;
}

QString withClosingDot(const QString& text) {
    // A sentence that already ends with its own full stop (or question or
    // exclamation mark) gets no second one.
    static const QString kSentenceEnds = QStringLiteral("。！？!?…");
    if (text.isEmpty() || kSentenceEnds.contains(text.back())) return text;
    // Letters, digits and Chinese characters come after "." and get one; a closing ")" comes
    // before it, so such a text stays as it is.
    if (text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
    return text;
}

QMessageBox::StandardButton messageBox(QWidget* owner, const QString& text, const QString& caption,
                                       BoxIcon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
    // Closing the box answers with its escape button: Cancel when it has one.
    const QMessageBox::StandardButton escape =
        buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : defaultButton;
    // The escape button is also the answer when the script has none queued.
    if (ModalScript::active())
        return ModalScript::takeButton({caption, text, icon, buttons}, escape);

    QMessageBox box(toQt(icon), caption, text, buttons, owner ? owner : dialogOwner());
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escape);
    const int result = box.exec();
    const auto pressed = static_cast<QMessageBox::StandardButton>(result);
    // A result that is not one of the offered buttons counts as closing the box, so callers need
    // to handle only the buttons they asked for.
    return buttons.testFlag(pressed) ? pressed : escape;
}

void showMessage(const QString& text) {
    messageBox(nullptr, text, applicationTitle(), BoxIcon::None, QMessageBox::Ok, QMessageBox::Ok);
}

void showErrorMessage(const QString& text) {
    messageBox(nullptr, withClosingDot(text), applicationTitle(), BoxIcon::Critical,
               QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace corvane
