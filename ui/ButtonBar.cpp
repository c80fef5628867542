/*
 * Builds the row of search, refresh, add and edit controls at fixed pixel positions in one frame;
 * the signals are left for the owner of the page to connect. The frame has to come first, since
 * addButton() makes each button its child, and its minimum width is measured last, when everything
 * is in place.
 */
#include "ButtonBar.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "ControlText.h"
#include "LayoutSizes.h"

namespace corvane {

namespace {

constexpr int kBarHeight = 50;
constexpr int kButtonTop = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

ButtonBar::ButtonBar(QWidget* page) : QObject(page) {
    setObjectName(QStringLiteral("buttonBar"));
    frame_ = layout::addFrame(page, "GroupBox6");
    frame_->setFixedHeight(kBarHeight);

    searchBox_ = new QComboBox(frame_);
    searchBox_->setObjectName(QStringLiteral("ComboBox_SearchKey"));
    searchBox_->setEditable(true);
    // Enter in an editable combo box would otherwise add the typed text to the drop-down list.
    searchBox_->setInsertPolicy(QComboBox::NoInsert);
    searchBox_->setGeometry(11, 14, 135, layout::kBoxHeight);
    layout::nameComboBox(searchBox_, QStringLiteral("查询内容"));

    searchButton_ = addButton("Button_Search", QStringLiteral("查询"), 152);
    refreshButton_ = addButton("Button_Refresh", QStringLiteral("刷新"), 246);
    addButton_ = addButton("Button1", QStringLiteral("添加"), 341);
    editButton_ = addButton("Button2", QStringLiteral("编辑"), 434);

    filterBox_ = new QLineEdit(frame_);
    filterBox_->setObjectName(QStringLiteral("FilterBox"));
    filterBox_->setGeometry(522, 14, 262, layout::kBoxHeight);
    filterBox_->setPlaceholderText(QStringLiteral("筛选：名称、联系人、电话、备注或拼音首字母"));
    filterBox_->setAccessibleName(QStringLiteral("筛选"));
    filterBox_->setClearButtonEnabled(true);

    // The filter box reaches furthest right, to 522 + 262 = 784 pixels.
    frame_->setMinimumWidth(layout::rightEdgeOfControls(frame_));
}

QPushButton* ButtonBar::addButton(const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, frame_);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    // Inside a QDialog, Qt makes push buttons auto-default, and Enter in a text box could then
    // click one.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

QString ButtonBar::searchText() const { return controlText(searchBox_); }

}  // namespace corvane
