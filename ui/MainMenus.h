#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvane {

// The main menu (MainMenu1): 菜单 (N8), 工具 (N9, with 特殊功能 N7), 导入
// (ImportMenu), 导出 (N16) and 关于 (N10). The window connects the actions to
// the commands.
class MainMenus : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* changePassword = nullptr;  // N13 修改密码
        QAction* exit = nullptr;            // N12 退出
        QAction* deleteAll = nullptr;       // N14 删除数据库所有信息
        QAction* compact = nullptr;         // N6 优化数据库碎片
        QAction* databaseInfo = nullptr;    // N5 查看数据库信息
        QAction* followUps = nullptr;       // FollowUps 跟进记录…
        QAction* dueToday = nullptr;        // DueToday 今日待跟进
        QAction* import = nullptr;          // ImportAction 从 Excel 或 CSV 导入…
        QAction* exportList = nullptr;      // Excel1 导出Excel
        QAction* update = nullptr;          // N11 软件更新
        QAction* customization = nullptr;   // N20 功能订制
    };

    explicit MainMenus(QWidget* window);

    QMenuBar* bar() const { return bar_; }
    // 工具, where the safety net adds its own items.
    QMenu* toolsMenu() const { return toolsMenu_; }
    const Actions& actions() const { return actions_; }

private:
    QMenu* addMenu(QWidget* parent, const char* name, const QString& title);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);

    QWidget* window_;
    QMenuBar* bar_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    Actions actions_;
};

}  // namespace corvane
