#pragma once

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "Connection.h"
#include "Query.h"

class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QWheelEvent;

namespace corvane {

class CustomerFilter;
class CustomerListModel;
class GridColumns;
class Query;
class SafetyCommands;
class SaveDialog;

// The main window: the editing panel, the button bar, the customer grid, the
// database report, the menus and the status bar. The constructor builds the
// layout only; the program start runs startUp() before showing it.
//
// Every control keeps the object name it has always had: tests, the style
// sheet and accessibility tools find controls by it. The members that hold
// them, by object name:
//
//   Form1                 the window itself
//   PageControl1          pages_                 tabs 信息管理 / 数据库信息 / 关于
//   TabSheet1/3/2         customersPage_, databaseInfoPage_, aboutPage_
//   GroupBox1             editingPanel_          the editing panel
//   GroupBox6             buttonBar_             search box and buttons
//   GroupBox2             gridFrame_             the frame around the grid
//   GroupBox3             reportFrame_           the frame around the report
//   LabeledEdit_name      customerNameEdit_      客户名称 (label: …Label)
//   LabeledEdit_linkman   contactPersonEdit_     联系人
//   LabeledEdit_Contact   contactDetailsEdit_    联系方式
//   ComboBox_Customerchannel channelBox_         客户渠道
//   ComboBox_Level        levelBox_              级别
//   ComboBox_enterprise   enterpriseTypeBox_     企业类别
//   ComboBox_industry     industryBox_           行业类别
//   ComboBox_Position     positionBox_           职位
//   ComboBox_type         statusBox_             类型 (the follow-up status)
//   LabeledEdit_EditTime  editTimeEdit_          编辑时间 of the loaded record
//   Edit_ID               recordIdEdit_          序号 of the loaded record (hidden)
//   Label1, Memo_BeiZhu   remarksLabel_, remarksEdit_   备注
//   ComboBox_SearchKey    searchBox_             查询 text
//   Button_Search         searchButton_          查询
//   Button_Refresh        refreshButton_         刷新
//   Button1, Button2      addButton_, editButton_       添加, 编辑
//   FilterBox             filterBox_             筛选: the grid's filter (customerFilter_)
//   DBGrid1               grid_                  the customer grid
//   Memo1                 databaseReport_        the database report
//   Label7, Edit_SoftVer  siteHostLabel_, versionEdit_  about tab
//   StatusBar1            statusBar_ (panels StatusBar1Panel0..2)
//   MainMenu1             mainMenu_
//   N8: N13, N12          programMenu_: changePasswordAction_, exitAction_
//   N9: N7: N14           toolsMenu_: specialMenu_: deleteAllAction_
//   N9: N6, N5            toolsMenu_: compactAction_, databaseInfoAction_
//   N9: FollowUps, DueToday  toolsMenu_: followUpsAction_ (跟进记录…),
//                         dueTodayAction_ (今日待跟进)
//   ImportMenu: ImportAction importMenu_: importAction_
//   N16: Excel1           exportMenu_: exportAction_
//   N10: N11, N20         aboutMenu_: updateAction_, customizationAction_
//   PopupMenu1            gridMenu_: listFollowingUpAction_ (N17),
//                         listNotClosedAction_ (N18), listClosedAction_ (N19),
//                         firstRowAction_ (N1), nextRowAction_ (N2),
//                         lastRowAction_ (N3), deleteSelectedAction_ (N4)
//   Timer1                clockTimer_            status panel 2's clock
//   SaveDialog1           saveDialog_
//   FDQuery1, FDQuery2admin      customerList_, adminList_  (names in messages)
//   DataSource1, DataSource2admin customerModel_, adminModel_
//   FDConnection1, FDConnection2admin customerConnection_, adminConnection_
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- Window operations used by the commands ---

    // Edit box: its text; drop-down box: the text of its edit part; memo: its
    // lines joined by "\r\n"; label: its text.
    QString controlText(QWidget* control) const;
    // Sets the same texts; a drop-down box keeps its item list.
    void setControlText(QWidget* control, const QString& text);

    // Status panels 0 to 2. Panel 1 widens for a notice longer than its
    // usual width, so that it is read whole.
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;

    void selectTab(int index);

    // The database report.
    void clearReport();
    void appendReportLine(const QString& line);
    void appendReportLines(const QStringList& lines);

    // From now on Enter in an edit box or drop-down box of the window clicks
    // `button`. There is no default button until this is called.
    void makeDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const;

    // The installation's addresses: the update site (also shown on the about
    // tab) and the chat link.
    void setLinks(const QString& siteHost, const QString& contactLink);
    void setSiteHost(const QString& siteHost);
    const QString& siteHost() const { return siteHost_; }
    const QString& contactLink() const { return contactLink_; }

    // True once the start-up sequence has decided that the window must not be
    // shown (hideMainFormAndTerminate()).
    bool mainFormHidden() const { return mainFormHidden_; }

    // Writes the list behind `grid` to a spreadsheet file the user chooses
    // (returns true unless the spreadsheet writer could not be created).
    bool exportGrid(QTableView* grid, const QString& sheetName);

    // A control or action of the window by its object name (see the table
    // above); nullptr when there is none of that type.
    template <class T>
    T* control(const QString& objectName) const {
        return findChild<T*>(objectName);
    }

    // The customer list behind the grid and the administrator's list, with
    // their connections and the grid's model.
    Query* customerList() const { return customerList_; }
    Query* adminList() const { return adminList_; }
    Connection& customerConnection() { return customerConnection_; }
    Connection& adminConnection() { return adminConnection_; }
    CustomerListModel* customerModel() const { return customerModel_; }
    CustomerListModel* adminModel() const { return adminModel_; }
    // The filter box and the column sort of the grid.
    CustomerFilter* customerFilter() const { return customerFilter_; }
    // The recycle bin, backups and restore (工具 menu).
    SafetyCommands* safetyCommands() const { return safety_; }

public slots:
    void startUp();

    // The button bar.
    void searchCustomers();
    void refreshList();
    void addCustomer();
    void editCustomer();
    // A key that yields a character in the search box (Enter and Backspace
    // included): 查询 becomes the default button.
    void searchKeyTyped(QChar key);
    // A click on a grid cell loads the current record into the editing panel.
    void loadClickedRecord(int column);

    // The grid's pop-up menu.
    void listFollowingUp();
    void listNotClosed();
    void listClosed();
    void goToFirstRow();
    void goToNextRow();
    void goToLastRow();
    void deleteSelectedCustomer();

    // The main menu.
    void changeAdminPassword();
    void exitProgram();
    void deleteAllCustomers();
    void compactDatabase();
    void showDatabaseInfo();
    void importCustomers();  // ImportCommand.cpp
    void exportToSpreadsheet();
    void openUpdatePage();
    void openCustomizationPage();

    // Follow-ups (FollowUpCommands.cpp): the dialog of the current row's
    // customer (also a double click on a row), and the customers due today.
    void openFollowUps();
    void listDueToday();

    // Status panel 2 shows the date and time, once a second.
    void updateClock();

protected:
    // The start-up sequence refused the user: the window is never shown, and
    // closing it ends the application.
    void hideMainFormAndTerminate();

    // Shared steps of the commands.
    // Lists the customers of `sql`; status panels 0 and 1 show the count and
    // `listingName`.
    void listCustomers(const QString& sql, const QStringList& values, const QString& listingName);
    // After a change command's statement: the list follows the change noted
    // before it (Query::applyChange), or is refreshed when nothing was noted.
    void refreshAfterChange(const Query::ChangeNote& note = {});
    // After a log-in: panel 1 says how many customers are due today, if any.
    void showDueNotice();
    // After 添加 or 编辑 of the record `key`: when its stored 类型 is none of
    // the three statuses, panel 1 says that only 全部客户 lists it.
    void tellWhereTheRecordIsListed(const QString& key);
    // The record the editing panel holds: its 序号 and edit time.
    void setLoadedRecord(const QString& key, const QString& editTime);
    QString updatePageAddress() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Keeps the window, its frame included, inside the screen's free area.
    void keepOnScreen();

    // The window's place and size and the grid's column widths, remembered
    // in Corvane.ini once the start-up has let the user in.
    void restoreWindowLayout();
    void saveWindowLayout();

private:
    // Status panel 1's width unless a longer notice widens it.
    static constexpr int kNoticePanelWidth = 300;

    // Layout (MainWindowLayout.cpp).
    void buildWindowFrame();
    void buildEditingPanel();
    void buildButtonBar();
    void buildGrid();
    void buildReportTab();
    void buildAboutTab();
    void buildStatusBar();
    void buildMenus();
    void buildComponents();
    void buildTabOrder();
    void connectHandlers();
    void placeOnScreen();

    QLineEdit* addLabeledEdit(const char* name, const QString& label, int left, int top,
                              QLabel** labelOut);
    QComboBox* addComboBox(const char* name, const QString& fieldName, int left, int top,
                           const QStringList& items, int currentIndex, const QString& firstText);
    QPushButton* addButton(const char* name, const QString& caption, int left);
    QMenu* addMenu(QWidget* parent, const char* name, const QString& title);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);

    // Keyboard rules (KeyboardRules.cpp).
    void installKeyboardRules();
    bool handleSearchKeyEvent(QEvent* event);
    bool handleEnterKey(QObject* watched, QEvent* event);
    bool handleGridKey(QKeyEvent* key);
    bool handleGridWheel(QWheelEvent* wheel);
    void openGridMenuAtCurrentRow();

    QTabWidget* pages_ = nullptr;
    QWidget* customersPage_ = nullptr;     // 信息管理
    QWidget* databaseInfoPage_ = nullptr;  // 数据库信息
    QWidget* aboutPage_ = nullptr;         // 关于

    QGroupBox* editingPanel_ = nullptr;
    QGroupBox* buttonBar_ = nullptr;
    QGroupBox* gridFrame_ = nullptr;
    QGroupBox* reportFrame_ = nullptr;

    QLineEdit* customerNameEdit_ = nullptr;
    QLabel* customerNameLabel_ = nullptr;
    QLineEdit* contactPersonEdit_ = nullptr;
    QLabel* contactPersonLabel_ = nullptr;
    QLineEdit* contactDetailsEdit_ = nullptr;
    QLabel* contactDetailsLabel_ = nullptr;
    QComboBox* channelBox_ = nullptr;
    QComboBox* levelBox_ = nullptr;
    QComboBox* enterpriseTypeBox_ = nullptr;
    QComboBox* industryBox_ = nullptr;
    QComboBox* positionBox_ = nullptr;
    QComboBox* statusBox_ = nullptr;
    QLineEdit* editTimeEdit_ = nullptr;
    QLineEdit* recordIdEdit_ = nullptr;
    QLabel* remarksLabel_ = nullptr;
    QPlainTextEdit* remarksEdit_ = nullptr;

    QComboBox* searchBox_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QLineEdit* filterBox_ = nullptr;

    QTableView* grid_ = nullptr;
    QPlainTextEdit* databaseReport_ = nullptr;
    QLabel* siteHostLabel_ = nullptr;
    QLineEdit* versionEdit_ = nullptr;

    QStatusBar* statusBar_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};

    QMenuBar* mainMenu_ = nullptr;
    QMenu* programMenu_ = nullptr;  // 菜单
    QAction* changePasswordAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QMenu* toolsMenu_ = nullptr;    // 工具
    QMenu* specialMenu_ = nullptr;  // 特殊功能
    QAction* deleteAllAction_ = nullptr;
    QAction* compactAction_ = nullptr;
    QAction* databaseInfoAction_ = nullptr;
    QAction* followUpsAction_ = nullptr;
    QAction* dueTodayAction_ = nullptr;
    QMenu* importMenu_ = nullptr;  // 导入
    QAction* importAction_ = nullptr;
    QMenu* exportMenu_ = nullptr;  // 导出
    QAction* exportAction_ = nullptr;
    QMenu* aboutMenu_ = nullptr;  // 关于
    QAction* updateAction_ = nullptr;
    QAction* customizationAction_ = nullptr;

    QMenu* gridMenu_ = nullptr;
    QAction* listFollowingUpAction_ = nullptr;
    QAction* listNotClosedAction_ = nullptr;
    QAction* listClosedAction_ = nullptr;
    QAction* firstRowAction_ = nullptr;
    QAction* nextRowAction_ = nullptr;
    QAction* lastRowAction_ = nullptr;
    QAction* deleteSelectedAction_ = nullptr;

    GridColumns* gridColumns_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    SaveDialog* saveDialog_ = nullptr;

    // Declared before the lists that run on them, so they outlive them.
    Connection customerConnection_{QStringLiteral("FDConnection1")};
    Connection adminConnection_{QStringLiteral("FDConnection2admin")};
    Query* customerList_ = nullptr;
    Query* adminList_ = nullptr;
    CustomerListModel* customerModel_ = nullptr;
    CustomerListModel* adminModel_ = nullptr;
    CustomerFilter* customerFilter_ = nullptr;

    QString siteHost_;
    QString contactLink_;
    SafetyCommands* safety_ = nullptr;

    QString typeHint_;        // the 类型 hint panel 1 shows, if any
    QString beforeTypeHint_;  // what panel 1 said before it

    QPointer<QPushButton> defaultButton_;
    int wheelAngle_ = 0;  // wheel turn not yet worth a whole row
    bool mainFormHidden_ = false;
    bool remembersLayout_ = false;  // set once the user is in
};

}  // namespace corvane
