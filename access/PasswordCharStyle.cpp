/*
 * Answers two style hints for masked edit boxes itself and leaves the others to the base style.
 */
#include "PasswordCharStyle.h"

#include <QApplication>

namespace corvane {

// The base is given by name because QProxyStyle would take ownership of the application's own
// style object.
PasswordCharStyle::PasswordCharStyle(QChar passwordChar)
    : QProxyStyle(QApplication::style()->name()), passwordChar_(passwordChar) {}

int PasswordCharStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_LineEdit_PasswordCharacter:
            return passwordChar_.unicode();
        case SH_LineEdit_PasswordMaskDelay:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

}  // namespace corvane
