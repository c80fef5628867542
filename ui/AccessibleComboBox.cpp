/*
 * Replaces the accessibility interface Qt gives a combo box with one that reports the accessible
 * name as the name and the current text as the value. The factory is registered with Qt, which
 * then calls it whenever an object needs an interface; it declines objects other than combo boxes.
 * The child queries rest on a single list of parts, so count, index and lookup agree with one
 * another.
 */
#include "AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace corvane {

namespace {

// A drop-down box as assistive technology sees it: the list of its items,
// then its edit part, like Qt's own view of it, but named by its name.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox* comboBox() const { return static_cast<QComboBox*>(object()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                // Unnamed boxes keep Qt's way: the text is the name.
                return comboBox()->accessibleName().isEmpty() ? comboBox()->currentText()
                                                              : comboBox()->accessibleName();
            case QAccessible::Value:
                return comboBox()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QObject*> parts = children();
        if (index < 0 || index >= parts.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(parts.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(children().indexOf(child->object()));
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* edit = comboBox()->lineEdit();
        // x and y are screen coordinates, so the edit part's rectangle is mapped to the screen
        // before the test. Points outside it, such as the arrow, give no child.
        if (edit && edit->isVisible() &&
            QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(edit);
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        s.editable = comboBox()->isEditable();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == showMenuAction()) {
            // One action serves both ways: it closes a list that is open and opens one that is
            // closed.
            if (comboBox()->view()->isVisible())
                comboBox()->hidePopup();
            else
                comboBox()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The list comes first, so it has index 0. Only an editable box has a line edit, which then
    // has index 1; other boxes have a single child.
    QList<QObject*> children() const {
        QList<QObject*> parts{comboBox()->view()};
        if (QLineEdit* edit = comboBox()->lineEdit()) parts.append(edit);
        return parts;
    }
};

// Null tells Qt to go on looking elsewhere for an interface. The cast also accepts subclasses of
// QComboBox.
QAccessibleInterface* namedComboBoxFactory(const QString& /*className*/, QObject* object) {
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo ? new NamedComboBox(combo) : nullptr;
}

}  // namespace

void installAccessibleComboBoxNames() {
    // The initialiser of a local static runs on the first call only, so later calls do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace corvane
