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

namespace corvane {

class CustomerListModel;
class Query;
class SaveDialog;

// The main window: the editing panel, the button bar, the customer grid, the
// database report, the menus and the status bar. The constructor builds the
// layout only; the program start runs FormCreate() before showing it.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Window operations used by the commands ---

    // Edit box: its text; drop-down box: the text of its edit part; memo: its
    // lines joined by "\r\n"; label: its text.
    QString controlText(QWidget* control) const;
    // Sets the same texts; a drop-down box keeps its item list.
    void setControlText(QWidget* control, const QString& text);

    // Status panels 0 to 2.
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;

    void selectTab(int index);

    // Memo1, the database report.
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

    // True once the start-up sequence has decided that the window must not be
    // shown (hideMainFormAndTerminate()).
    bool mainFormHidden() const { return mainFormHidden_; }

    // Called by the commands that export the grid (returns true when written).
    bool ExportDBGrid(QTableView* DBGrid, const QString& SheetName);

public slots:
    void FormCreate();
    void Button_SearchClick();
    void Button_RefreshClick();
    void Button1Click();
    void Button2Click();
    void ComboBox_SearchKeyKeyPress(QChar key);
    void DBGrid1CellClick(int column);
    void N17Click();
    void N18Click();
    void N19Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N13Click();
    void N12Click();
    void N14Click();
    void N6Click();
    void N5Click();
    void Excel1Click();
    void N11Click();
    void N20Click();
    void Timer1Timer();

public:
    // --- Components, named as in the layout ---

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // 信息管理
    QWidget* TabSheet3 = nullptr;  // 数据库信息
    QWidget* TabSheet2 = nullptr;  // 关于

    QGroupBox* GroupBox1 = nullptr;  // the editing panel
    QGroupBox* GroupBox6 = nullptr;  // the button bar
    QGroupBox* GroupBox2 = nullptr;  // the grid
    QGroupBox* GroupBox3 = nullptr;  // the database report

    QLineEdit* LabeledEdit_name = nullptr;
    QLabel* LabeledEdit_nameLabel = nullptr;
    QLineEdit* LabeledEdit_linkman = nullptr;
    QLabel* LabeledEdit_linkmanLabel = nullptr;
    QLineEdit* LabeledEdit_Contact = nullptr;
    QLabel* LabeledEdit_ContactLabel = nullptr;
    QComboBox* ComboBox_Customerchannel = nullptr;
    QComboBox* ComboBox_Level = nullptr;
    QComboBox* ComboBox_enterprise = nullptr;
    QComboBox* ComboBox_industry = nullptr;
    QComboBox* ComboBox_Position = nullptr;
    QComboBox* ComboBox_type = nullptr;
    QLineEdit* LabeledEdit_EditTime = nullptr;
    QLineEdit* Edit_ID = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo_BeiZhu = nullptr;

    QComboBox* ComboBox_SearchKey = nullptr;
    QPushButton* Button_Search = nullptr;
    QPushButton* Button_Refresh = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    QTableView* DBGrid1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit_SoftVer = nullptr;

    QStatusBar* StatusBar1 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* N8 = nullptr;  // 菜单
    QAction* N13 = nullptr;
    QAction* N12 = nullptr;
    QMenu* N9 = nullptr;  // 工具
    QMenu* N7 = nullptr;  // 特殊功能
    QAction* N14 = nullptr;
    QAction* N6 = nullptr;
    QAction* N5 = nullptr;
    QMenu* N16 = nullptr;  // 导出
    QAction* Excel1 = nullptr;
    QMenu* N10 = nullptr;  // 关于
    QAction* N11 = nullptr;
    QAction* N20 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* N17 = nullptr;
    QAction* N18 = nullptr;
    QAction* N19 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;

    QTimer* Timer1 = nullptr;
    SaveDialog* SaveDialog1 = nullptr;

    // Declared before the datasets that run on them, so they outlive them.
    Connection FDConnection1{QStringLiteral("FDConnection1")};
    Connection FDConnection2admin{QStringLiteral("FDConnection2admin")};
    Query* FDQuery1 = nullptr;
    Query* FDQuery2admin = nullptr;
    CustomerListModel* DataSource1 = nullptr;
    CustomerListModel* DataSource2admin = nullptr;

    // The installation's addresses (setLinks).
    QString siteHost;
    QString contactLink;

protected:
    // The start-up sequence refused the user: the window is never shown, and
    // closing it ends the application.
    void hideMainFormAndTerminate();

    // Shared steps of the commands.
    void listCustomers(const QString& sql, const QStringList& values = {});
    void refreshAfterChange();
    QString updatePageAddress() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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

    QLineEdit* addLabeledEdit(const char* name, const QString& label, int left, int top,
                              QLabel** labelOut);
    QComboBox* addComboBox(const char* name, const QString& fieldName, int left, int top,
                           const QStringList& items, int currentIndex, const QString& firstText);
    QPushButton* addButton(const char* name, const QString& caption, int left);
    QMenu* addMenu(QWidget* parent, const char* name, const QString& title);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);

    bool handleSearchKeyEvent(QEvent* event);
    bool handleEnterKey(QObject* watched, QEvent* event);

    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QPointer<QPushButton> defaultButton_;
    bool mainFormHidden_ = false;
};

}  // namespace corvane
