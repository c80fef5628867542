/*
 * Builds the menu bar once, in the constructor, and keeps a pointer to each action for other code
 * to connect; nothing here reacts to a click. The order of the calls is the order on screen. A
 * menu is attached to the parent it is created under, so the same helper makes both the titles in
 * the bar and the submenu inside 工具.
 */
#include "MainMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace corvane {

// The window must not be null and must have its font already, because each menu copies that font
// when it is created.
MainMenus::MainMenus(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("mainMenus"));
    bar_ = new QMenuBar(window);
    bar_->setObjectName(QStringLiteral("MainMenu1"));
    bar_->setAccessibleName(QStringLiteral("主菜单"));

    QMenu* program = addMenu(bar_, "N8", QStringLiteral("菜单"));
    actions_.changePassword = addMenuItem(program, "N13", QStringLiteral("修改密码"));
    actions_.exit = addMenuItem(program, "N12", QStringLiteral("退出"));

    toolsMenu_ = addMenu(bar_, "N9", QStringLiteral("工具"));
    QMenu* special = addMenu(toolsMenu_, "N7", QStringLiteral("特殊功能"));
    actions_.deleteAll = addMenuItem(special, "N14", QStringLiteral("删除数据库所有信息"));
    actions_.compact = addMenuItem(toolsMenu_, "N6", QStringLiteral("优化数据库碎片"));
    actions_.databaseInfo = addMenuItem(toolsMenu_, "N5", QStringLiteral("查看数据库信息"));
    actions_.followUps = addMenuItem(toolsMenu_, "FollowUps", QStringLiteral("跟进记录…"));
    actions_.dueToday = addMenuItem(toolsMenu_, "DueToday", QStringLiteral("今日待跟进"));

    QMenu* importMenu = addMenu(bar_, "ImportMenu", QStringLiteral("导入"));
    actions_.import =
        addMenuItem(importMenu, "ImportAction", QStringLiteral("从 Excel 或 CSV 导入…"));

    QMenu* exportMenu = addMenu(bar_, "N16", QStringLiteral("导出"));
    actions_.exportList = addMenuItem(exportMenu, "Excel1", QStringLiteral("导出Excel"));

    QMenu* about = addMenu(bar_, "N10", QStringLiteral("关于"));
    actions_.update = addMenuItem(about, "N11", QStringLiteral("软件更新"));
    actions_.customization = addMenuItem(about, "N20", QStringLiteral("功能订制"));
}

QMenu* MainMenus::addMenu(QWidget* parent, const char* name, const QString& title) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QLatin1String(name));
    menu->setAccessibleName(title);
    menu->setFont(window_->font());  // menus are windows and do not inherit it
    // The action that stands for the menu in its parent gets the menu's name too, so a search for
    // either type finds it.
    menu->menuAction()->setObjectName(QLatin1String(name));
    // The parent's type decides the attachment: a bar shows the menu as a title, a menu shows it
    // as a submenu. With another kind of parent the menu is created but attached nowhere.
    if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
        bar->addMenu(menu);
    } else if (auto* owner = qobject_cast<QMenu*>(parent)) {
        owner->addMenu(menu);
    }
    return menu;
}

QAction* MainMenus::addMenuItem(QMenu* menu, const char* name, const QString& caption) {
    // Owned here, not by the menu: a menu's own action shares the menu's name.
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    menu->addAction(action);
    return action;
}

}  // namespace corvane
