/*
 * Stateless helpers for building the main window: its font, the accessible names of drop-down
 * boxes, its frames and their narrowest widths.
 */
#include "LayoutSizes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>

namespace corvane::layout {

QFont windowFont(int pointSize) {
    QFont font(QStringLiteral("Tahoma"), pointSize);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
    return font;
}

void nameComboBox(QComboBox* combo, const QString& name) {
    combo->setAccessibleName(name);
    // Only an editable box has an edit part; for others lineEdit() is null.
    if (combo->lineEdit()) combo->lineEdit()->setAccessibleName(name);
    combo->view()->setAccessibleName(name);
}

QGroupBox* addFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

int rightEdgeOfControls(const QWidget* frame) {
    int right = 0;
    // isHidden() stays false for controls whose window is not shown yet, so they count too.
    // QRect::right() is left + width - 1, hence the + 1: x 10 and width 121 give 131, then 135
    // with the margin.
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) right = std::max(right, child->geometry().right() + 1);
    return right + kFrameMargin;
}

}  // namespace corvane::layout
