#include "ComboWheelRule.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace corvane {

namespace {

class ComboWheelRule final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo) return false;
        if (event->type() == QEvent::Polish &&
            (combo->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            // The wheel would focus the box before it turns it.
            combo->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && !hasFocus(*combo)) {
            // Unhandled here, the event goes on to the widgets around the box.
            event->ignore();
            return true;
        }
        return false;
    }

private:
    static bool hasFocus(const QComboBox& combo) {
        return combo.hasFocus() || (combo.lineEdit() && combo.lineEdit()->hasFocus());
    }
};

}  // namespace

void installComboWheelRule(QApplication& app) { app.installEventFilter(new ComboWheelRule(&app)); }

}  // namespace corvane
