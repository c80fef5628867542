/*
 * Gives four kinds of widget one way to read and write their text, picking the kind by
 * qobject_cast. Memo text has "\r\n" line ends outside the widget and "\n" inside, converted in
 * both directions. A null pointer or another kind of widget reads as an empty string and ignores a
 * write.
 */
#include "ControlText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace corvane {

QString controlText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control)) {
        QString text = memo->toPlainText();
        // toPlainText() separates lines with a bare "\n", so "a\nb" becomes "a\r\nb" and no "\r"
        // is doubled.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    return QString();
}

void setControlText(QWidget* control, const QString& text) {
    // A box shows its text from the first character: a long company name is
    // read by its start, not by its end.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
        // lineEdit() is null for a combo box that is not editable, and setEditText() has no effect
        // on one.
        if (QLineEdit* edit = combo->lineEdit()) edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memo->setPlainText(plain);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

}  // namespace corvane
