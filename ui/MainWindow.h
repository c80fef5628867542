#pragma once

#include <QMainWindow>
#include <QString>

#include "Connection.h"
#include "Query.h"

class QCloseEvent;
class QPushButton;
class QShowEvent;
class QTabWidget;

namespace corvane {

class AboutTab;
class AdminCommands;
class ButtonBar;
class CustomerFilter;
class CustomerGrid;
class CustomerListModel;
class EditingPanel;
class EnterKeyRule;
class ExportCommands;
class FollowUpCommands;
class ImportCommands;
class ListingCommands;
class MainMenus;
class MaintenanceCommands;
class RecordCommands;
class ReportTab;
class SafetyCommands;
class Session;
class StatusPanels;
class WindowCommands;

// The main window (Form1). It assembles its parts and connects the menus,
// buttons and keys to the commands; the parts and the commands do the work.
// The constructor builds the layout only; the program start runs startUp()
// before showing it.
//
// Tabs (PageControl1): 信息管理 (TabSheet1: EditingPanel, ButtonBar,
// CustomerGrid), 数据库信息 (TabSheet3: ReportTab), 关于 (TabSheet2: AboutTab)
// and 客户统计. Every control keeps the object name it has always had: tests,
// the style sheet and accessibility tools find controls by it; each part's
// header names its own.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // A control or action of the window by its object name; nullptr when
    // there is none of that type.
    template <class T>
    T* control(const QString& objectName) const {
        return findChild<T*>(objectName);
    }

    // The parts.
    Session& session() const { return *session_; }
    EditingPanel& editingPanel() const { return *panel_; }
    ButtonBar& buttonBar() const { return *bar_; }
    CustomerGrid& grid() const { return *grid_; }
    StatusPanels& statusPanels() const { return *status_; }
    MainMenus& menus() const { return *menus_; }
    ReportTab& reportTab() const { return *report_; }

    // The commands.
    RecordCommands& records() const { return *records_; }
    ListingCommands& listings() const { return *listings_; }
    ExportCommands& exporting() const { return *exporting_; }
    ImportCommands& importing() const { return *importing_; }
    FollowUpCommands& followUps() const { return *followUps_; }
    AdminCommands& admin() const { return *admin_; }
    MaintenanceCommands& maintenance() const { return *maintenance_; }
    WindowCommands& windowCommands() const { return *windowCommands_; }
    SafetyCommands* safetyCommands() const { return safety_; }

    // Short ways to what the parts hold.
    QString controlText(QWidget* control) const;
    void setControlText(QWidget* control, const QString& text);
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;
    Query* customerList() const;
    Query* adminList() const;
    Connection& customerConnection();
    Connection& adminConnection();
    CustomerListModel* customerModel() const;
    CustomerListModel* adminModel() const;
    CustomerFilter* customerFilter() const;

    void selectTab(int index);

    // From now on Enter in an edit box or drop-down box of the window clicks
    // `button`. There is no default button until this is called.
    void makeDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const;

    // The installation's addresses: the update site (also shown on the about
    // tab) and the chat link.
    void setLinks(const QString& siteHost, const QString& contactLink);
    QString siteHost() const;
    QString contactLink() const;

    // True once the start-up sequence has decided that the window must not be
    // shown (hideMainFormAndTerminate()).
    bool mainFormHidden() const { return mainFormHidden_; }

public slots:
    // The log-in (StartUp.cpp): the password prompt, opening the database, or
    // creating it at the first start.
    void startUp();

public:
    // Whether Corvane.ini has a [Team] section: the customers are on a
    // team server instead of the file.
    static bool teamConfigured();

protected:
    // The start-up sequence refused the user: the window is never shown, and
    // closing it ends the application.
    void hideMainFormAndTerminate();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Keeps the window, its frame included, inside the screen's free area.
    void keepOnScreen();

    // Starts building the search index in the background when the file has
    // no current one; the status bar shows how far it got.
    void buildSearchIndexInBackground();
    // The log-in of team mode (TeamStartUp.cpp): the user's server password,
    // the connection, the schema, the list, and the grid following colleagues.
    void startTeamSession();
    // Commands that work on the file alone are not offered in team mode.
    void keepFileCommandsAway();

    // The window's place and size and the grid's column widths, remembered
    // in Corvane.ini once the start-up has let the user in.
    void restoreWindowLayout();
    void saveWindowLayout();

private:
    void buildWindowFrame();
    void buildParts();
    void buildCommands();
    void buildTabOrder();
    void connectCommands();
    void installKeys();
    void placeOnScreen();

    QTabWidget* pages_ = nullptr;       // PageControl1
    QWidget* customersPage_ = nullptr;  // TabSheet1, 信息管理

    Session* session_ = nullptr;
    StatusPanels* status_ = nullptr;
    EditingPanel* panel_ = nullptr;
    ButtonBar* bar_ = nullptr;
    CustomerGrid* grid_ = nullptr;
    ReportTab* report_ = nullptr;
    AboutTab* about_ = nullptr;
    MainMenus* menus_ = nullptr;
    EnterKeyRule* enterRule_ = nullptr;

    SafetyCommands* safety_ = nullptr;
    RecordCommands* records_ = nullptr;
    ListingCommands* listings_ = nullptr;
    ExportCommands* exporting_ = nullptr;
    ImportCommands* importing_ = nullptr;
    FollowUpCommands* followUps_ = nullptr;
    AdminCommands* admin_ = nullptr;
    MaintenanceCommands* maintenance_ = nullptr;
    WindowCommands* windowCommands_ = nullptr;

    bool mainFormHidden_ = false;
    bool remembersLayout_ = false;  // set once the user is in
};

}  // namespace corvane
