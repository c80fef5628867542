// Builds the main window's layout in code: the pages, the editing panel, the
// button bar, the grid, the report and about tabs, the status bar, the menus,
// the non-visual parts, the tab order and the connections of the commands.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "AccessibleComboBox.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "GridColumns.h"
#include "MainWindow.h"
#include "Query.h"
#include "SaveDialog.h"
#include "StatisticsTab.h"

namespace corvane {

namespace {

// Sizes at 96 dpi.
constexpr int kClientWidth = 875;
constexpr int kClientHeight = 535;
constexpr int kStatusBarHeight = 19;
// The lowest control, the remarks box, ends at 104 + 119 = 223, which leaves 16 below it.
constexpr int kEditingPanelHeight = 239;
constexpr int kButtonBarHeight = 50;
// The columns of the editing panel start at 11, 152, 291, 434 and 582, so boxes of this width
// leave gaps of 18 to 27. A wider box needs new column positions.
constexpr int kBoxWidth = 121;
constexpr int kBoxHeight = 21;
constexpr int kButtonTop = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kLabelGap = 3;  // a labelled box's label sits this far above it
constexpr int kFrameMargin = 4;
constexpr int kRowPadding = 6;       // a grid row's height beyond the font's
constexpr int kMinimumGridRows = 3;  // the grid shows at least these rows

// Tahoma as laid out; Chinese text falls back to a CJK face that has it.
QFont windowFont(int pointSize) {
    QFont font(QStringLiteral("Tahoma"), pointSize);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
    return font;
}

// The box, its edit part and its list all carry the field's name.
void nameComboBox(QComboBox* combo, const QString& name) {
    combo->setAccessibleName(name);
    // Only an editable box has an edit part, so setEditable(true) has to come before this call;
    // otherwise the edit part stays without a name.
    if (combo->lineEdit()) combo->lineEdit()->setAccessibleName(name);
    combo->view()->setAccessibleName(name);
}

// A group box without a title, used for its border. The caller gives it a size and places its
// controls or a layout in it.
QGroupBox* addFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

}  // namespace

// Has to run before the other build steps: they use the pages and frames made here as parents. A
// control given a null parent would become a window of its own.
void MainWindow::buildWindowFrame() {
    installAccessibleComboBoxNames();
    setObjectName(QStringLiteral("Form1"));
    // setWindowFlags() replaces the whole set, so each title bar button the window keeps must be
    // listed. Leaving out the close button hint, for example, would take that button away.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // Set before the controls exist: child widgets inherit it, the menus copy it, and the grid's
    // row height is measured from it.
    setFont(windowFont(8));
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

    // Created without a parent, because addTab() below gives each page to the tab widget, which
    // then owns it.
    customersPage_ = new QWidget;
    customersPage_->setObjectName(QStringLiteral("TabSheet1"));
    databaseInfoPage_ = new QWidget;
    databaseInfoPage_->setObjectName(QStringLiteral("TabSheet3"));
    aboutPage_ = new QWidget;
    aboutPage_->setObjectName(QStringLiteral("TabSheet2"));
    // The order of these calls fixes the tab indexes: 0, 1 and 2. The statistics tab is added in
    // buildComponents() and so becomes index 3.
    pages_->addTab(customersPage_, QStringLiteral("信息管理"));
    pages_->addTab(databaseInfoPage_, QStringLiteral("数据库信息"));
    pages_->addTab(aboutPage_, QStringLiteral("关于"));

    // The editing panel and the button bar keep their heights; the grid
    // frame takes whatever the window gives beyond them.
    editingPanel_ = addFrame(customersPage_, "GroupBox1");
    // A fixed height together with stretch 0 keeps the panel from growing, so its absolutely
    // placed controls never have empty space opening below them.
    editingPanel_->setFixedHeight(kEditingPanelHeight);
    buttonBar_ = addFrame(customersPage_, "GroupBox6");
    buttonBar_->setFixedHeight(kButtonBarHeight);
    gridFrame_ = addFrame(customersPage_, "GroupBox2");
    auto* sheetLayout = new QVBoxLayout(customersPage_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->setSpacing(0);
    sheetLayout->addWidget(editingPanel_);
    sheetLayout->addWidget(buttonBar_);
    sheetLayout->addWidget(gridFrame_, 1);
}

// Places the controls at fixed coordinates inside the frame, in two rows of boxes at 29 and 59
// with the remarks below. No layout manages them, so moving or widening one means checking its
// neighbours by hand; placeOnScreen() later derives the panel's minimum width from these
// positions.
void MainWindow::buildEditingPanel() {
    customerNameEdit_ =
        addLabeledEdit("LabeledEdit_name", QStringLiteral("客户名称"), 11, 29, &customerNameLabel_);
    contactPersonEdit_ = addLabeledEdit("LabeledEdit_linkman", QStringLiteral("联系人"), 152, 29,
                                        &contactPersonLabel_);
    contactDetailsEdit_ = addLabeledEdit("LabeledEdit_Contact", QStringLiteral("联系方式"), 291, 29,
                                         &contactDetailsLabel_);

    // Index 0 preselects the first entry, so a new record starts with 电话营销 unless the user changes
    // it. The empty last argument is not used when an index is given.
    channelBox_ = addComboBox(
        "ComboBox_Customerchannel", QStringLiteral("客户渠道"), 434, 29,
        {QStringLiteral("电话营销"), QStringLiteral("搜索引擎"), QStringLiteral("朋友介绍"),
         QStringLiteral("其他来源"), QStringLiteral("自然登门")},
        0, QString());
    // Index 1 is the second entry, so the level starts at ★★.
    levelBox_ = addComboBox("ComboBox_Level", QStringLiteral("级别"), 582, 29,
                            {QStringLiteral("★"), QStringLiteral("★★"), QStringLiteral("★★★"),
                             QStringLiteral("★★★★"), QStringLiteral("★★★★★")},
                            1, QString());
    // With -1 nothing is selected and the last argument goes into the edit part. It is real text
    // and not a placeholder: currentText() returns 企业类别 until something else is chosen or typed.
    enterpriseTypeBox_ = addComboBox("ComboBox_enterprise", QStringLiteral("企业类别"), 11, 59,
                                     {QStringLiteral("民营企业"), QStringLiteral("国营企业"),
                                      QStringLiteral("外资企业"), QStringLiteral("政府机关")},
                                     -1, QStringLiteral("企业类别"));
    industryBox_ =
        addComboBox("ComboBox_industry", QStringLiteral("行业类别"), 152, 59,
                    {QStringLiteral("互联网"), QStringLiteral("金融"), QStringLiteral("医院"),
                     QStringLiteral("房地产"), QStringLiteral("其他")},
                    -1, QStringLiteral("行业类别"));
    positionBox_ =
        addComboBox("ComboBox_Position", QStringLiteral("职位"), 291, 59,
                    {QStringLiteral("老板"), QStringLiteral("董事长"), QStringLiteral("总经理"),
                     QStringLiteral("负责人"), QStringLiteral("业务员"), QStringLiteral("技术员"),
                     QStringLiteral("销售顾问")},
                    -1, QStringLiteral("职位"));
    // The first entry, 未成交, is the preselected status.
    statusBox_ =
        addComboBox("ComboBox_type", QStringLiteral("类型"), 434, 59,
                    {QStringLiteral("未成交"), QStringLiteral("跟进中"), QStringLiteral("已成交")},
                    0, QString());

    // Made without addLabeledEdit() because it has no visible caption; the accessible name is what
    // tells a screen reader which field this is. Being disabled, it takes no typing and no focus,
    // but code can still set its text.
    editTimeEdit_ = new QLineEdit(editingPanel_);
    editTimeEdit_->setObjectName(QStringLiteral("LabeledEdit_EditTime"));
    editTimeEdit_->setGeometry(582, 59, kBoxWidth, kBoxHeight);
    editTimeEdit_->setEnabled(false);
    editTimeEdit_->setAccessibleName(QStringLiteral("编辑时间"));

    recordIdEdit_ = new QLineEdit(editingPanel_);
    recordIdEdit_->setObjectName(QStringLiteral("Edit_ID"));
    recordIdEdit_->setGeometry(709, 59, kBoxWidth, kBoxHeight);
    recordIdEdit_->setAccessibleName(QStringLiteral("序号"));
    // Hidden explicitly, which also keeps it out of the width calculation in placeOnScreen(): its
    // right edge would be 709 + 121 = 830, while the visible controls end at 703.
    recordIdEdit_->hide();

    remarksLabel_ = new QLabel(QStringLiteral("备注"), editingPanel_);
    remarksLabel_->setObjectName(QStringLiteral("Label1"));
    // No layout sizes this label, so it has to fit itself to its text.
    remarksLabel_->adjustSize();
    remarksLabel_->move(11, 85);

    remarksEdit_ = new QPlainTextEdit(editingPanel_);
    remarksEdit_->setObjectName(QStringLiteral("Memo_BeiZhu"));
    // 11 + 692 = 703, the same right edge as the last box of the rows above (582 + 121). Change
    // them together to keep the edges in line.
    remarksEdit_->setGeometry(11, 104, 692, 119);
    remarksEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remarksEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab goes on to the next control instead of typing a tab character, so the keyboard can leave
    // the box and the tab order set in buildTabOrder() holds.
    remarksEdit_->setTabChangesFocus(true);
    remarksEdit_->setAccessibleName(QStringLiteral("备注"));
    remarksLabel_->setBuddy(remarksEdit_);
}

// Fills the bar from left to right with fixed positions. The buttons share one top and size
// through addButton(), so only their left edges are given here.
void MainWindow::buildButtonBar() {
    searchBox_ = new QComboBox(buttonBar_);
    searchBox_->setObjectName(QStringLiteral("ComboBox_SearchKey"));
    searchBox_->setEditable(true);
    // Otherwise Enter would by itself add the typed text to the drop-down list.
    searchBox_->setInsertPolicy(QComboBox::NoInsert);
    searchBox_->setGeometry(11, 14, 135, kBoxHeight);
    nameComboBox(searchBox_, QStringLiteral("查询内容"));

    searchButton_ = addButton("Button_Search", QStringLiteral("查询"), 152);
    refreshButton_ = addButton("Button_Refresh", QStringLiteral("刷新"), 246);
    addButton_ = addButton("Button1", QStringLiteral("添加"), 341);
    editButton_ = addButton("Button2", QStringLiteral("编辑"), 434);

    // The grid's filter, right of 编辑 (CustomerFilter drives it).
    filterBox_ = new QLineEdit(buttonBar_);
    filterBox_->setObjectName(QStringLiteral("FilterBox"));
    // The rightmost control of the bar: 522 + 262 = 784. With the margin of 4 it makes 788 the
    // bar's minimum width.
    filterBox_->setGeometry(522, 14, 262, kBoxHeight);
    filterBox_->setPlaceholderText(QStringLiteral("筛选：名称、联系人、电话、备注或拼音首字母"));
    filterBox_->setAccessibleName(QStringLiteral("筛选"));
    filterBox_->setClearButtonEnabled(true);
}

// Sets up the view only. Its model is attached in buildComponents(), so this step has to come
// first, and anything that depends on columns or rows has to wait until then.
void MainWindow::buildGrid() {
    grid_ = new QTableView(gridFrame_);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setAccessibleName(QStringLiteral("客户列表"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One whole row at a time, so the selection always stands for at most one customer.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the button bar instead of walking its cells.
    grid_->setTabKeyNavigation(false);
    grid_->horizontalHeader()->setVisible(true);
    grid_->verticalHeader()->setVisible(true);  // the indicator column
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows as high as the font needs, so that a screenful shows many of them.
    QHeaderView* rows = grid_->verticalHeader();
    // Fixed rows cannot be dragged to another height, so the height set below holds for all of
    // them.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Lowers the header's own minimum, which could otherwise be larger than the height set next.
    rows->setMinimumSectionSize(1);
    // A font 13 pixels high gives rows of 13 + 6 = 19. The font is measured once, here; a later
    // change of font does not adjust the rows.
    rows->setDefaultSectionSize(grid_->fontMetrics().height() + kRowPadding);
    auto* layout = new QVBoxLayout(gridFrame_);
    layout->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    layout->addWidget(grid_);
}

// One text box fills the page through two nested layouts, the page's and the frame's, so it
// follows the window's size without fixed coordinates.
void MainWindow::buildReportTab() {
    reportFrame_ = addFrame(databaseInfoPage_, "GroupBox3");
    auto* sheetLayout = new QVBoxLayout(databaseInfoPage_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(reportFrame_);

    databaseReport_ = new QPlainTextEdit(reportFrame_);
    databaseReport_->setObjectName(QStringLiteral("Memo1"));
    databaseReport_->setAccessibleName(QStringLiteral("数据库信息"));
    databaseReport_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    databaseReport_->setReadOnly(true);
    // Has to follow setReadOnly(true), which sets the interaction flags itself and would leave
    // selection by mouse only. With the keyboard flag the report can also be selected and copied
    // without a mouse.
    databaseReport_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    databaseReport_->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(reportFrame_);
    layout->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    layout->addWidget(databaseReport_);
}

void MainWindow::buildAboutTab() {
    // Starts without text and is only placed here. No layout sizes it, so it needs adjustSize()
    // once its text is set.
    siteHostLabel_ = new QLabel(aboutPage_);
    siteHostLabel_->setObjectName(QStringLiteral("Label7"));
    siteHostLabel_->setFont(windowFont(14));
    siteHostLabel_->move(352, 205);

    versionEdit_ = new QLineEdit(QStringLiteral("1.0"), aboutPage_);
    versionEdit_->setObjectName(QStringLiteral("Edit_SoftVer"));
    versionEdit_->setGeometry(56, 184, kBoxWidth, kBoxHeight);
    versionEdit_->setAccessibleName(QStringLiteral("版本"));
    // Never seen on the page; the box just keeps the version text where it can be found by object
    // name.
    versionEdit_->hide();
}

// Makes three sunken labels, kept in panels_ by their index from left to right. The index is also
// part of each object name, so the first is StatusBar1Panel0.
void MainWindow::buildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setFixedHeight(kStatusBarHeight);
    statusBar_->setSizeGripEnabled(true);
    // The last panel reaches the right edge.
    const int widths[3] = {200, kNoticePanelWidth, 0};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(statusBar_);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A width of 0 marks the panel that stretches. The fixed ones are added without stretch
        // and keep their width when the window grows.
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            statusBar_->addWidget(panel);
        } else {
            statusBar_->addWidget(panel, 1);
        }
        panels_[i] = panel;
    }
    setStatusBar(statusBar_);
}

// Creates the menus and their actions without connecting them; connectHandlers() does that and so
// has to run later. The order of the calls is the order the user sees.
void MainWindow::buildMenus() {
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu1"));
    mainMenu_->setAccessibleName(QStringLiteral("主菜单"));
    setMenuBar(mainMenu_);

    programMenu_ = addMenu(mainMenu_, "N8", QStringLiteral("菜单"));
    changePasswordAction_ = addMenuItem(programMenu_, "N13", QStringLiteral("修改密码"));
    exitAction_ = addMenuItem(programMenu_, "N12", QStringLiteral("退出"));

    toolsMenu_ = addMenu(mainMenu_, "N9", QStringLiteral("工具"));
    // Given the tools menu as parent, so addMenu() makes it a submenu there and not a title in the
    // bar.
    specialMenu_ = addMenu(toolsMenu_, "N7", QStringLiteral("特殊功能"));
    deleteAllAction_ = addMenuItem(specialMenu_, "N14", QStringLiteral("删除数据库所有信息"));
    compactAction_ = addMenuItem(toolsMenu_, "N6", QStringLiteral("优化数据库碎片"));
    databaseInfoAction_ = addMenuItem(toolsMenu_, "N5", QStringLiteral("查看数据库信息"));
    followUpsAction_ = addMenuItem(toolsMenu_, "FollowUps", QStringLiteral("跟进记录…"));
    dueTodayAction_ = addMenuItem(toolsMenu_, "DueToday", QStringLiteral("今日待跟进"));

    importMenu_ = addMenu(mainMenu_, "ImportMenu", QStringLiteral("导入"));
    importAction_ =
        addMenuItem(importMenu_, "ImportAction", QStringLiteral("从 Excel 或 CSV 导入…"));

    exportMenu_ = addMenu(mainMenu_, "N16", QStringLiteral("导出"));
    exportAction_ = addMenuItem(exportMenu_, "Excel1", QStringLiteral("导出Excel"));

    aboutMenu_ = addMenu(mainMenu_, "N10", QStringLiteral("关于"));
    updateAction_ = addMenuItem(aboutMenu_, "N11", QStringLiteral("软件更新"));
    customizationAction_ = addMenuItem(aboutMenu_, "N20", QStringLiteral("功能订制"));

    // Made without addMenu() because it hangs in no bar or menu: it opens only when
    // connectHandlers() pops it up at the mouse position. That is also why its font is set by hand
    // here.
    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    gridMenu_->setAccessibleName(QStringLiteral("列表菜单"));
    gridMenu_->setFont(font());
    listFollowingUpAction_ = addMenuItem(gridMenu_, "N17", QStringLiteral("列出所有:跟进中"));
    listNotClosedAction_ = addMenuItem(gridMenu_, "N18", QStringLiteral("列出所有:未成交"));
    listClosedAction_ = addMenuItem(gridMenu_, "N19", QStringLiteral("列出所有:已成交"));
    firstRowAction_ = addMenuItem(gridMenu_, "N1", QStringLiteral("转到第一行"));
    nextRowAction_ = addMenuItem(gridMenu_, "N2", QStringLiteral("转到下一行"));
    lastRowAction_ = addMenuItem(gridMenu_, "N3", QStringLiteral("转到最后一行"));
    deleteSelectedAction_ = addMenuItem(gridMenu_, "N4", QStringLiteral("删除选中信息"));
}

// Connects data to the view: each query runs on its own connection, the model reads the customer
// query, and the grid shows the model. It needs the grid and the tab widget, so it follows the
// steps that build them.
void MainWindow::buildComponents() {
    customerList_ = new Query(QStringLiteral("FDQuery1"), &customerConnection_, this);
    customerList_->setObjectName(QStringLiteral("FDQuery1"));
    adminList_ = new Query(QStringLiteral("FDQuery2admin"), &adminConnection_, this);
    adminList_->setObjectName(QStringLiteral("FDQuery2admin"));

    customerModel_ = new CustomerListModel(customerList_, this);
    customerModel_->setObjectName(QStringLiteral("DataSource1"));
    grid_->setModel(customerModel_);
    // Comes after setModel(), so the grid already has its model when it is tied to the query.
    bindGridToQuery(grid_, customerList_);
    gridColumns_ = new GridColumns(grid_);
    // A model reset can bring other columns, so the widths are fitted again after each one.
    connect(customerModel_, &QAbstractItemModel::modelReset, gridColumns_, &GridColumns::fit);
    // Rows the engine cannot read (a damaged page) show blank; its message
    // comes once, through the default handler.
    connect(customerList_, &Query::rowsUnreadable, this, [](const QString& message) {
        // Wraps the message as an exception without throwing it, so it goes through the same
        // reporting as a failed command while no exception passes through Qt's signal code.
        reportException(std::make_exception_ptr(StoreError(message)));
    });
    // The count text follows every new set of rows, whoever brought it (a
    // listing, a refresh after a change, the recycle bin, an import or a
    // restore): panel 0 and the grid never disagree.
    connect(customerList_, &Query::listReset, this, [this] {
        // A closed list has no count to show, so the panel keeps its last text.
        if (customerList_->isOpen()) setPanelText(0, countText(customerList_->recordCount()));
    });
    adminModel_ = new CustomerListModel(adminList_, this);
    adminModel_->setObjectName(QStringLiteral("DataSource2admin"));
    // The fourth tab, after 关于: the overview of the customer list.
    pages_->addTab(new StatisticsTab(customerList_), QStringLiteral("客户统计"));

    // Prepared to tick once a second but not started: building the window does not set the clock
    // running.
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("Timer1"));
    clockTimer_->setInterval(1000);

    saveDialog_ = new SaveDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    // The Excel 97-2003 type first, the default; the name typed decides the
    // format.
    saveDialog_->setFilter(QStringLiteral("Excel 97-2003 工作簿|*.xls|Excel 工作簿|*.xlsx"));
}

void MainWindow::buildTabOrder() {
    // The order follows the work and not the positions: name, contact details and remarks come
    // first, and the boxes between them on screen come later. All these widgets have to exist
    // already and be in the same window.
    QWidget* const order[] = {
        customerNameEdit_,
        contactDetailsEdit_,
        remarksEdit_,
        channelBox_,
        statusBox_,
        enterpriseTypeBox_,
        industryBox_,
        contactPersonEdit_,
        levelBox_,
        positionBox_,
        grid_,
        searchButton_,
        refreshButton_,
        addButton_,
        editButton_,
        searchBox_,
        filterBox_,
        pages_,
        databaseReport_,
    };
    // Each call places one widget right after the one before it, so the pairs must be made from
    // front to back. The 19 entries give 18 links, which is why the loop starts at 1.
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Joins buttons, menu items, the clock and the grid to their handlers. It runs after all of them
// are built, since connecting a null sender would leave that control without effect.
void MainWindow::connectHandlers() {
    const auto onClick = [this](QPushButton* button, void (MainWindow::*handler)()) {
        // The outer lambda copies the member pointer because it runs long after this helper has
        // returned. guarded() stands around the call so that an exception from a command is
        // reported and does not travel into Qt's event loop.
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    onClick(searchButton_, &MainWindow::searchCustomers);
    onClick(refreshButton_, &MainWindow::refreshList);
    onClick(addButton_, &MainWindow::addCustomer);
    onClick(editButton_, &MainWindow::editCustomer);

    // The same wrapping for menu items, whose sender type and signal differ from a button's. The
    // checked state that triggered() carries is not needed and is dropped.
    const auto onTrigger = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    onTrigger(listFollowingUpAction_, &MainWindow::listFollowingUp);
    onTrigger(listNotClosedAction_, &MainWindow::listNotClosed);
    onTrigger(listClosedAction_, &MainWindow::listClosed);
    onTrigger(firstRowAction_, &MainWindow::goToFirstRow);
    onTrigger(nextRowAction_, &MainWindow::goToNextRow);
    onTrigger(lastRowAction_, &MainWindow::goToLastRow);
    onTrigger(deleteSelectedAction_, &MainWindow::deleteSelectedCustomer);
    onTrigger(changePasswordAction_, &MainWindow::changeAdminPassword);
    onTrigger(exitAction_, &MainWindow::exitProgram);
    onTrigger(deleteAllAction_, &MainWindow::deleteAllCustomers);
    onTrigger(compactAction_, &MainWindow::compactDatabase);
    onTrigger(databaseInfoAction_, &MainWindow::showDatabaseInfo);
    onTrigger(importAction_, &MainWindow::importCustomers);
    onTrigger(exportAction_, &MainWindow::exportToSpreadsheet);
    onTrigger(updateAction_, &MainWindow::openUpdatePage);
    onTrigger(customizationAction_, &MainWindow::openCustomizationPage);
    onTrigger(followUpsAction_, &MainWindow::openFollowUps);
    onTrigger(dueTodayAction_, &MainWindow::listDueToday);

    // The clock's tick is wrapped as well: a failure in it is handled like that of a command.
    connect(clockTimer_, &QTimer::timeout, this, [this] { guarded([this] { updateClock(); }); });

    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The clicked column is passed on, so the handler can tell which cell was hit; the row is
        // not passed.
        if (index.isValid()) guarded([&] { loadClickedRecord(index.column()); });
    });
    // A double click on a row opens that customer's follow-ups (the first
    // click has made the row current).
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) guarded([this] { openFollowUps(); });
    });
    // For a scrolling view the position is relative to the viewport and not to the widget. Mapping
    // it through the grid itself would shift the menu by the height of the title row and the width
    // of the indicator column.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { gridMenu_->popup(grid_->viewport()->mapToGlobal(pos)); });
    // The title row opens the same menu.
    QHeaderView* titles = grid_->horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QWidget::customContextMenuRequested, this,
            [this, titles](const QPoint& pos) { gridMenu_->popup(titles->mapToGlobal(pos)); });
}

// Adds an edit box with its caption above it. The coordinates are those of the box, so a caller
// lines up boxes and lets the caption find its own place. labelOut must not be null: the caption
// is written to it without a check.
QLineEdit* MainWindow::addLabeledEdit(const char* name, const QString& label, int left, int top,
                                      QLabel** labelOut) {
    auto* edit = new QLineEdit(editingPanel_);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, kBoxWidth, kBoxHeight);
    edit->setAccessibleName(label);

    auto* caption = new QLabel(label, editingPanel_);
    // The caption's name is the box's name with Label added, so LabeledEdit_name gets
    // LabeledEdit_nameLabel.
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    // Has to come before the move, which uses the height. With the box at 29 and a caption 13
    // high, the caption's top is 29 - 3 - 13 = 13.
    caption->adjustSize();
    caption->move(left, top - kLabelGap - caption->height());
    caption->setBuddy(edit);
    *labelOut = caption;
    return edit;
}

// Adds an editable box with suggestions. The user may type a value that is not in the list, so a
// reader has to take the text and not rely on the index.
QComboBox* MainWindow::addComboBox(const char* name, const QString& fieldName, int left, int top,
                                   const QStringList& items, int currentIndex,
                                   const QString& firstText) {
    auto* combo = new QComboBox(editingPanel_);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Typed texts are values, not new suggestions.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setGeometry(left, top, kBoxWidth, kBoxHeight);
    nameComboBox(combo, fieldName);
    combo->addItems(items);
    // Comes after the items, because filling an empty box selects its first entry. With -1 this
    // clears that selection and the text, so the first text can only be set afterwards.
    combo->setCurrentIndex(currentIndex);
    if (currentIndex < 0) combo->setEditText(firstText);
    return combo;
}

QPushButton* MainWindow::addButton(const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, buttonBar_);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    // No button claims Enter or draws itself as the default on its own.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

// Creates a menu owned by its parent and attaches it there. The accessible name repeats the title
// for screen readers.
QMenu* MainWindow::addMenu(QWidget* parent, const char* name, const QString& title) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QLatin1String(name));
    menu->setAccessibleName(title);
    menu->setFont(font());  // menus are windows and do not inherit it
    menu->menuAction()->setObjectName(QLatin1String(name));
    // A bar and a menu have no common base with addMenu(), so the type is tested. A parent that is
    // neither owns the menu but does not show it.
    if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
        bar->addMenu(menu);
    } else if (auto* owner = qobject_cast<QMenu*>(parent)) {
        owner->addMenu(menu);
    }
    return menu;
}

QAction* MainWindow::addMenuItem(QMenu* menu, const char* name, const QString& caption) {
    // Owned by the window, since addAction() below does not take ownership. One action could
    // therefore be shown in several menus and still be deleted once.
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    menu->addAction(action);
    return action;
}

// The right edge of the controls a frame places itself, plus a margin.
static int rightEdgeOfControls(const QWidget* frame) {
    // Starting from 0, a frame without visible controls gives just the margin, 4.
    int right = 0;
    // Only direct children count, because deeper ones have coordinates relative to their own
    // parent. The test is isHidden() and not !isVisible(): before the window is first shown
    // nothing is visible, yet only controls hidden on purpose must be left out.
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) right = std::max(right, child->geometry().right() + 1);
    // The loop keeps the edge just past the last pixel: the filter box has right() = 783, so it
    // counts as 784 and the result is 788.
    return right + kFrameMargin;
}

void MainWindow::placeOnScreen() {
    // The smallest window in which no control covers another: the panels'
    // controls keep their places, the grid keeps a few rows.
    editingPanel_->setMinimumWidth(rightEdgeOfControls(editingPanel_));
    // These minimum widths are needed because the controls are in no layout; without them the
    // window could be made so narrow that the filter box is cut off.
    buttonBar_->setMinimumWidth(rightEdgeOfControls(buttonBar_));
    // Title row, three rows, and the margin and border at top and bottom. With a title row of 22,
    // rows of 19 and a border of 1 this gives 22 + 57 + 8 + 2 = 89.
    gridFrame_->setMinimumHeight(grid_->horizontalHeader()->sizeHint().height() +
                                 kMinimumGridRows * grid_->verticalHeader()->defaultSectionSize() +
                                 2 * kFrameMargin + 2 * grid_->frameWidth());
    // Has to follow the three minimums above, since the hint is worked out from them through the
    // layouts.
    setMinimumSize(minimumSizeHint());

    // Client area: the tabs and the status bar; the menu bar comes on top. Never
    // larger than the screen's free area.
    QSize size(kClientWidth, kClientHeight + mainMenu_->sizeHint().height());
    // Without a screen there is nothing to limit or centre by, so the window just takes its
    // planned size.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The minimum is applied last and wins over the screen. With a menu bar 22 high the plan
        // is 875 x 557; an 800 x 600 area cuts it to 800 x 557, provided the minimum width allows
        // that.
        resize(size.boundedTo(area.size()).expandedTo(minimumSize()));
        // Taken after resize(), so the centring uses the size the window really got.
        QRect frame = geometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    } else {
        resize(size);
    }
}

}  // namespace corvane
