// Puts the main window together: the tabs, the parts in them, the commands,
// the tab order, and the connections of the menus, buttons and keys to the
// commands.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

#include "AboutTab.h"
#include "AccessibleComboBox.h"
#include "AdminCommands.h"
#include "ButtonBar.h"
#include "CustomerGrid.h"
#include "EditingPanel.h"
#include "EnterKeyRule.h"
#include "ErrorHandler.h"
#include "ExportCommands.h"
#include "FollowUpCommands.h"
#include "ImportCommands.h"
#include "LayoutSizes.h"
#include "ListingCommands.h"
#include "MainMenus.h"
#include "MainWindow.h"
#include "MaintenanceCommands.h"
#include "RecordCommands.h"
#include "ReportTab.h"
#include "SafetyCommands.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "StatisticsTab.h"
#include "StatusPanels.h"
#include "TeamStatistics.h"
#include "TeamUploadCommand.h"
#include "TextLengthLimits.h"
#include "WindowCommands.h"

namespace corvane {

namespace {

// Sizes at 96 dpi.
constexpr int kClientWidth = 875;
constexpr int kClientHeight = 535;

// A command run from a button, a menu item or a key: its failure is reported
// by the default handler and the window goes on.
template <class Signal, class Sender>
void runOn(Sender* sender, Signal signal, QObject* context, std::function<void()> command) {
    QObject::connect(sender, signal, context,
                     [command = std::move(command)] { guarded([&] { command(); }); });
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    buildWindowFrame();
    buildParts();
    buildCommands();
    buildTabOrder();
    connectCommands();
    installKeys();
    liftTextLengthLimits(this);
    // After the Enter rule: the filter box takes its own Enter and Escape.
    grid_->startFiltering(bar_->filterBox());

    pages_->setCurrentIndex(0);
    // Typing starts in the customer's name once the window is active.
    panel_->focusFirst();
    placeOnScreen();

    status_->startClock();
}

void MainWindow::buildWindowFrame() {
    installAccessibleComboBoxNames();
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFont(layout::windowFont(8));
    setWindowTitle(QString());  // startUp gives the caption

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(central);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setAccessibleName(QStringLiteral("页面"));
    pages_->tabBar()->setAccessibleName(QStringLiteral("页面"));
    centralLayout->addWidget(pages_);
    setCentralWidget(central);

    customersPage_ = new QWidget;
    customersPage_->setObjectName(QStringLiteral("TabSheet1"));
    pages_->addTab(customersPage_, QStringLiteral("信息管理"));
}

void MainWindow::buildParts() {
    session_ = new Session(this);
    status_ = new StatusPanels(this);
    setStatusBar(status_->bar());

    panel_ = new EditingPanel(customersPage_);
    bar_ = new ButtonBar(customersPage_);
    grid_ = new CustomerGrid(*session_, *status_, customersPage_);
    // The editing panel and the button bar keep their heights; the grid
    // frame takes whatever the window gives beyond them.
    auto* sheetLayout = new QVBoxLayout(customersPage_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->setSpacing(0);
    sheetLayout->addWidget(panel_->frame());
    sheetLayout->addWidget(bar_->frame());
    sheetLayout->addWidget(grid_->frame(), 1);

    report_ = new ReportTab(pages_);
    about_ = new AboutTab(pages_);
    menus_ = new MainMenus(this);
    setMenuBar(menus_->bar());
    // The fourth tab, after 关于: the overview of the customer list.
    auto* statistics = new StatisticsTab(session_->customerList());
    statistics->setCounter([this](const QDateTime& now) -> std::optional<CustomerStatistics> {
        if (!session_->isTeam()) return std::nullopt;
        return team::readTeamStatistics(*session_->teamConnection(), now);
    });
    pages_->addTab(statistics, QStringLiteral("客户统计"));
}

void MainWindow::buildCommands() {
    safety_ = new SafetyCommands(*session_, menus_->toolsMenu(), *status_, this);
    new TeamUploadCommand(*session_, menus_->toolsMenu(), this);
    records_ = new RecordCommands(*session_, *panel_, *grid_, *bar_, *status_, this);
    listings_ = new ListingCommands(*grid_, this);
    exporting_ = new ExportCommands(*grid_, *status_, this);
    importing_ = new ImportCommands(*session_, *panel_, *grid_, this);
    followUps_ = new FollowUpCommands(*session_, *grid_, *status_, this);
    admin_ = new AdminCommands(*session_, this);
    maintenance_ =
        new MaintenanceCommands(*session_, *grid_, *records_, *report_, *status_, *safety_, this);
    windowCommands_ = new WindowCommands(*session_, *about_, this);
}

void MainWindow::buildTabOrder() {
    QList<QWidget*> order = panel_->tabChain();
    order << grid_->view() << bar_->searchButton() << bar_->refreshButton() << bar_->addButton()
          << bar_->editButton() << bar_->searchBox() << bar_->filterBox() << pages_
          << report_->report();
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectCommands() {
    RecordCommands* records = records_;
    runOn(bar_->searchButton(), &QPushButton::clicked, this,
          [records] { records->searchCustomers(); });
    runOn(bar_->refreshButton(), &QPushButton::clicked, this,
          [records] { records->refreshList(); });
    runOn(bar_->addButton(), &QPushButton::clicked, this, [records] { records->addCustomer(); });
    runOn(bar_->editButton(), &QPushButton::clicked, this, [records] { records->editCustomer(); });

    const CustomerGrid::MenuActions& rows = grid_->menuActions();
    ListingCommands* listings = listings_;
    runOn(rows.listFollowingUp, &QAction::triggered, this,
          [listings] { listings->listFollowingUp(); });
    runOn(rows.listNotClosed, &QAction::triggered, this, [listings] { listings->listNotClosed(); });
    runOn(rows.listClosed, &QAction::triggered, this, [listings] { listings->listClosed(); });
    runOn(rows.firstRow, &QAction::triggered, this, [listings] { listings->goToFirstRow(); });
    runOn(rows.nextRow, &QAction::triggered, this, [listings] { listings->goToNextRow(); });
    runOn(rows.lastRow, &QAction::triggered, this, [listings] { listings->goToLastRow(); });
    runOn(rows.deleteSelected, &QAction::triggered, this,
          [records] { records->deleteSelectedCustomer(); });
    runOn(grid_, &CustomerGrid::rowChosen, this, [records] { records->loadCurrentRecord(); });

    const MainMenus::Actions& menu = menus_->actions();
    AdminCommands* admin = admin_;
    WindowCommands* window = windowCommands_;
    MaintenanceCommands* maintenance = maintenance_;
    ImportCommands* importing = importing_;
    ExportCommands* exporting = exporting_;
    FollowUpCommands* followUps = followUps_;
    runOn(menu.changePassword, &QAction::triggered, this,
          [admin] { admin->changeAdminPassword(); });
    runOn(menu.exit, &QAction::triggered, this, [window] { window->exitProgram(); });
    runOn(menu.deleteAll, &QAction::triggered, this,
          [maintenance] { maintenance->deleteAllCustomers(); });
    runOn(menu.compact, &QAction::triggered, this,
          [maintenance] { maintenance->compactDatabase(); });
    runOn(menu.databaseInfo, &QAction::triggered, this,
          [maintenance] { maintenance->showDatabaseInfo(); });
    runOn(menu.import, &QAction::triggered, this, [importing] { importing->importCustomers(); });
    runOn(menu.exportList, &QAction::triggered, this,
          [exporting] { exporting->exportToSpreadsheet(); });
    runOn(menu.update, &QAction::triggered, this, [window] { window->openUpdatePage(); });
    runOn(menu.customization, &QAction::triggered, this,
          [window] { window->openCustomizationPage(); });
    runOn(menu.followUps, &QAction::triggered, this, [followUps] { followUps->openFollowUps(); });
    runOn(menu.dueToday, &QAction::triggered, this, [followUps] { followUps->listDueToday(); });
    // A double click on a row opens that customer's follow-ups.
    runOn(grid_, &CustomerGrid::rowOpened, this, [followUps] { followUps->openFollowUps(); });

    // A restore replaced the file: the list and the editing panel start anew,
    // and the file's index is built if it lacks one.
    connect(safety_, &SafetyCommands::databaseReplaced, this, [this, records] {
        records->refreshList();
        guarded([this] { buildSearchIndexInBackground(); });
    });

    // The index built in the background shows its progress in the status bar.
    SearchIndexBuild* indexBuild = session_->indexBuild();
    StatusPanels* status = status_;
    connect(indexBuild, &SearchIndexBuild::progressed, status, [status](int percent) {
        status->setBackgroundText(SearchIndexBuild::progressText(percent));
    });
    connect(indexBuild, &SearchIndexBuild::ended, status, [status](bool, const QString& failure) {
        status->setBackgroundText(QString());
        if (!failure.isEmpty())
            status->setText(1, QStringLiteral("搜索索引没有建好：%1。筛选照常可用，下次启动时"
                                              "继续建立。")
                                   .arg(failure));
    });
}

void MainWindow::installKeys() {
    enterRule_ = new EnterKeyRule(this, bar_->searchBox(), bar_->searchButton());

    RecordCommands* records = records_;
    runOn(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
          [records] { records->refreshList(); });
    // Ctrl+F finds as users expect it to: any part of any field, and pinyin,
    // which is the filter box (查询 matches whole fields only).
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        if (pages_->currentWidget() != customersPage_) pages_->setCurrentWidget(customersPage_);
        bar_->filterBox()->setFocus(Qt::ShortcutFocusReason);
        bar_->filterBox()->selectAll();
    });
}

void MainWindow::placeOnScreen() {
    // The smallest window in which no control covers another: the panels'
    // controls keep their places, the grid keeps a few rows.
    setMinimumSize(minimumSizeHint());

    // Client area: the tabs and the status bar; the menu bar comes on top. Never
    // larger than the screen's free area.
    QSize size(kClientWidth, kClientHeight + menus_->bar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        resize(size.boundedTo(area.size()).expandedTo(minimumSize()));
        QRect frame = geometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    } else {
        resize(size);
    }
}

}  // namespace corvane
