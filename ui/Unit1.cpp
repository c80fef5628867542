/*
 * Builds the main window in code and routes its input to the handler slots. The constructor makes
 * the tab pages and frames, then runs the build steps, which fill those frames with widgets,
 * create the queries, models and timer, and finally connect the signals. Button clicks, menu
 * triggers, grid clicks and timer ticks reach their slots through guarded(), while Enter and the
 * typing in the search box go through eventFilter. Commands read and write the window through
 * controlText, setControlText and the panel and report helpers. The default button is shared
 * state: makeDefaultButton sets it and the key handling consults it.
 */
#include "Unit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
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
#include <iterator>
#include <optional>

#include "AccessibleComboBox.h"
#include "CustomerListModel.h"
#include "ErrorHandler.h"
#include "Query.h"
#include "SaveDialog.h"

namespace corvane {

namespace {

// Sizes at 96 dpi.
constexpr int kClientWidth = 875;
// Of these 535, the editing panel, button bar and status bar take 239 + 50 + 19 = 308, which
// leaves 227 for the tab strip and the grid frame at the starting size.
constexpr int kClientHeight = 535;
constexpr int kStatusBarHeight = 19;
constexpr int kEditingPanelHeight = 239;
constexpr int kButtonBarHeight = 50;
constexpr int kBoxWidth = 121;
constexpr int kBoxHeight = 21;
constexpr int kButtonTop = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kLabelGap = 3;  // a labelled box's label sits this far above it
constexpr int kFrameMargin = 4;

// Tahoma as laid out; Chinese text falls back to a CJK face that has it.
QFont windowFont(int pointSize) {
    QFont font(QStringLiteral("Tahoma"), pointSize);
    // Replaces the single family given to the constructor with an ordered list; Qt turns to the
    // second entry for characters the first lacks.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
    return font;
}

// Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter, so both
// are tested.
bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key press that yields a character: printable text, Enter or Backspace.
std::optional<QChar> typedCharacter(const QKeyEvent* key) {
    // The event's own text wins, and just its first QChar is returned. The two key tests below
    // serve events that carry no text; an arrow key has neither and gives nullopt.
    if (!key->text().isEmpty()) return key->text().front();
    if (isEnterKey(key)) return QChar(u'\r');
    if (key->key() == Qt::Key_Backspace) return QChar(u'\b');
    return std::nullopt;
}

// The box, its edit part and its list all carry the field's name.
void nameComboBox(QComboBox* combo, const QString& name) {
    combo->setAccessibleName(name);
    // A drop-down box has a line edit only while it is editable, so callers must use
    // setEditable(true) before nameComboBox, or the edit part stays unnamed.
    if (combo->lineEdit()) combo->lineEdit()->setAccessibleName(name);
    combo->view()->setAccessibleName(name);
}

QGroupBox* addFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    installAccessibleComboBoxNames();
    setObjectName(QStringLiteral("Form1"));
    // setWindowFlags replaces the whole set, so each title-bar button has to be listed along with
    // the stay-on-top flag.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // Comes before the children are built: addLabeledEdit sizes and places captions by their
    // height in this font, and the menus copy it through font().
    setFont(windowFont(8));
    setWindowTitle(QString());  // FormCreate gives the caption

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("页面"));
    PageControl1->tabBar()->setAccessibleName(QStringLiteral("页面"));
    centralLayout->addWidget(PageControl1);
    setCentralWidget(central);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // The order of these calls fixes the indexes selectTab takes: 0 is TabSheet1, 1 is TabSheet3
    // and 2 is TabSheet2. addTab also makes the tab widget the owner of the pages, which were
    // created without a parent.
    PageControl1->addTab(TabSheet1, QStringLiteral("信息管理"));
    PageControl1->addTab(TabSheet3, QStringLiteral("数据库信息"));
    PageControl1->addTab(TabSheet2, QStringLiteral("关于"));

    // The editing panel and the button bar keep their heights; the grid
    // frame takes whatever the window gives beyond them.
    GroupBox1 = addFrame(TabSheet1, "GroupBox1");
    GroupBox1->setFixedHeight(kEditingPanelHeight);
    GroupBox6 = addFrame(TabSheet1, "GroupBox6");
    GroupBox6->setFixedHeight(kButtonBarHeight);
    GroupBox2 = addFrame(TabSheet1, "GroupBox2");
    auto* sheetLayout = new QVBoxLayout(TabSheet1);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->setSpacing(0);
    sheetLayout->addWidget(GroupBox1);
    sheetLayout->addWidget(GroupBox6);
    sheetLayout->addWidget(GroupBox2, 1);

    // The frames above must exist by now. buildComponents needs the grid from buildGrid, and the
    // last two steps need the finished widgets: buildTabOrder links them by pointer and
    // connectHandlers searches the window for them.
    buildEditingPanel();
    buildButtonBar();
    buildGrid();
    buildReportTab();
    buildAboutTab();
    buildStatusBar();
    buildMenus();
    buildComponents();
    buildTabOrder();
    connectHandlers();

    PageControl1->setCurrentIndex(0);
    // Typing starts in the customer's name once the window is active.
    LabeledEdit_name->setFocus();

    // Client area: the tabs and the status bar; the menu bar comes on top.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        // Centring uses the final size, so this has to follow resize(). availableGeometry leaves
        // out task bars and docks.
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // Ticks are delivered by the event loop, so Timer1Timer cannot run while the constructor is
    // still at work; the first one is due a second later.
    Timer1->start();
}

TForm1::~TForm1() {
    Timer1->stop();
    // The grid's models read the datasets, and the datasets run on the
    // connections, which are members and go first otherwise.
    DBGrid1->setModel(nullptr);
    // Each model goes before the query it was built on. Deleting a child by hand also takes it off
    // its parent's list, so the window's own child cleanup does not delete these again.
    delete DataSource1;
    delete DataSource2admin;
    delete FDQuery1;
    delete FDQuery2admin;
}

// GroupBox1 has no layout, so the positions are fixed: one row at top 29, one at 59, with columns
// starting at 11, 152, 291, 434 and 582. A new field needs a free place of its own, and nothing
// moves aside for it.
void TForm1::buildEditingPanel() {
    LabeledEdit_name = addLabeledEdit("LabeledEdit_name", QStringLiteral("客户名称"), 11, 29,
                                      &LabeledEdit_nameLabel);
    LabeledEdit_linkman = addLabeledEdit("LabeledEdit_linkman", QStringLiteral("联系人"), 152, 29,
                                         &LabeledEdit_linkmanLabel);
    LabeledEdit_Contact = addLabeledEdit("LabeledEdit_Contact", QStringLiteral("联系方式"), 291, 29,
                                         &LabeledEdit_ContactLabel);

    ComboBox_Customerchannel = addComboBox(
        "ComboBox_Customerchannel", QStringLiteral("客户渠道"), 434, 29,
        {QStringLiteral("电话营销"), QStringLiteral("搜索引擎"), QStringLiteral("朋友介绍"),
         QStringLiteral("其他来源"), QStringLiteral("自然登门")},
        0, QString());
    // Index 1 makes this box start on its second item, ★★, not on the first.
    ComboBox_Level = addComboBox("ComboBox_Level", QStringLiteral("级别"), 582, 29,
                                 {QStringLiteral("★"), QStringLiteral("★★"), QStringLiteral("★★★"),
                                  QStringLiteral("★★★★"), QStringLiteral("★★★★★")},
                                 1, QString());
    // With index -1 no item is selected and the last argument fills the edit part. That is real
    // text and not a placeholder, so controlText returns 企业类别 until something else is chosen or
    // typed.
    ComboBox_enterprise = addComboBox("ComboBox_enterprise", QStringLiteral("企业类别"), 11, 59,
                                      {QStringLiteral("民营企业"), QStringLiteral("国营企业"),
                                       QStringLiteral("外资企业"), QStringLiteral("政府机关")},
                                      -1, QStringLiteral("企业类别"));
    ComboBox_industry =
        addComboBox("ComboBox_industry", QStringLiteral("行业类别"), 152, 59,
                    {QStringLiteral("互联网"), QStringLiteral("金融"), QStringLiteral("医院"),
                     QStringLiteral("房地产"), QStringLiteral("其他")},
                    -1, QStringLiteral("行业类别"));
    ComboBox_Position =
        addComboBox("ComboBox_Position", QStringLiteral("职位"), 291, 59,
                    {QStringLiteral("老板"), QStringLiteral("董事长"), QStringLiteral("总经理"),
                     QStringLiteral("负责人"), QStringLiteral("业务员"), QStringLiteral("技术员"),
                     QStringLiteral("销售顾问")},
                    -1, QStringLiteral("职位"));
    ComboBox_type =
        addComboBox("ComboBox_type", QStringLiteral("类型"), 434, 59,
                    {QStringLiteral("未成交"), QStringLiteral("跟进中"), QStringLiteral("已成交")},
                    0, QString());

    LabeledEdit_EditTime = new QLineEdit(GroupBox1);
    LabeledEdit_EditTime->setObjectName(QStringLiteral("LabeledEdit_EditTime"));
    LabeledEdit_EditTime->setGeometry(582, 59, kBoxWidth, kBoxHeight);
    // Disabled means the user cannot focus or change it; setControlText still can.
    LabeledEdit_EditTime->setEnabled(false);
    LabeledEdit_EditTime->setAccessibleName(QStringLiteral("编辑时间"));

    Edit_ID = new QLineEdit(GroupBox1);
    Edit_ID->setObjectName(QStringLiteral("Edit_ID"));
    Edit_ID->setGeometry(709, 59, kBoxWidth, kBoxHeight);
    Edit_ID->setAccessibleName(QStringLiteral("序号"));
    // Hidden from the user, but code can still set and read its text like that of a visible box.
    Edit_ID->hide();

    Label1 = new QLabel(QStringLiteral("备注"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->adjustSize();
    Label1->move(11, 85);

    Memo_BeiZhu = new QPlainTextEdit(GroupBox1);
    Memo_BeiZhu->setObjectName(QStringLiteral("Memo_BeiZhu"));
    // The width of 692 from 11 ends at 703, the right edge of the last column (582 + 121). The
    // bottom, 104 + 119 = 223, stays inside the panel's 239.
    Memo_BeiZhu->setGeometry(11, 104, 692, 119);
    Memo_BeiZhu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_BeiZhu->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without this, Tab would put a tab character into the text and keyboard users could not leave
    // the box with it.
    Memo_BeiZhu->setTabChangesFocus(true);
    Memo_BeiZhu->setAccessibleName(QStringLiteral("备注"));
    Label1->setBuddy(Memo_BeiZhu);
}

void TForm1::buildButtonBar() {
    ComboBox_SearchKey = new QComboBox(GroupBox6);
    ComboBox_SearchKey->setObjectName(QStringLiteral("ComboBox_SearchKey"));
    // Creates the inner line edit. nameComboBox names it just below, and eventFilter later
    // compares watched objects with it.
    ComboBox_SearchKey->setEditable(true);
    ComboBox_SearchKey->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_SearchKey->setGeometry(11, 14, 135, kBoxHeight);
    nameComboBox(ComboBox_SearchKey, QStringLiteral("查询内容"));

    Button_Search = addButton("Button_Search", QStringLiteral("查询"), 152);
    Button_Refresh = addButton("Button_Refresh", QStringLiteral("刷新"), 246);
    Button1 = addButton("Button1", QStringLiteral("添加"), 341);
    Button2 = addButton("Button2", QStringLiteral("编辑"), 434);
}

void TForm1::buildGrid() {
    DBGrid1 = new QTableView(GroupBox2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("客户列表"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on any cell selects the whole row, yet the clicked signal still carries the exact
    // cell, from which connectHandlers takes the column.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the button bar instead of walking its cells.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->horizontalHeader()->setVisible(true);
    DBGrid1->verticalHeader()->setVisible(true);  // the indicator column
    // With this policy a right click emits customContextMenuRequested, the signal that
    // connectHandlers uses to open PopupMenu1.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(GroupBox2);
    layout->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    layout->addWidget(DBGrid1);
}

void TForm1::buildReportTab() {
    GroupBox3 = addFrame(TabSheet3, "GroupBox3");
    auto* sheetLayout = new QVBoxLayout(TabSheet3);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(GroupBox3);

    Memo1 = new QPlainTextEdit(GroupBox3);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("数据库信息"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setReadOnly(true);
    // setReadOnly chooses interaction flags of its own, so these have to be set after it. They let
    // the user select and copy by mouse or keyboard. Read-only binds the user alone: the report
    // methods can still clear and append.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(GroupBox3);
    layout->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    layout->addWidget(Memo1);
}

void TForm1::buildAboutTab() {
    Label7 = new QLabel(TabSheet2);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setFont(windowFont(14));
    Label7->move(352, 205);

    Edit_SoftVer = new QLineEdit(QStringLiteral("1.0"), TabSheet2);
    Edit_SoftVer->setObjectName(QStringLiteral("Edit_SoftVer"));
    Edit_SoftVer->setGeometry(56, 184, kBoxWidth, kBoxHeight);
    Edit_SoftVer->setAccessibleName(QStringLiteral("版本"));
    Edit_SoftVer->hide();
}

void TForm1::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    // A width of 0 marks the panel that stretches. At the starting window width of 875 the first
    // two take 500, so the third gets at most 375, less spacing and the size grip.
    const int widths[3] = {200, 300, 0};  // the last panel reaches the right edge
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            StatusBar1->addWidget(panel);
        } else {
            StatusBar1->addWidget(panel, 1);
        }
        // The array index is the panel's place from the left, and it is the index setPanelText and
        // panelText take.
        panels_[i] = panel;
    }
    setStatusBar(StatusBar1);
}

void TForm1::buildMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setAccessibleName(QStringLiteral("主菜单"));
    setMenuBar(MainMenu1);

    // Entries appear in the order they are added. The items do nothing yet; connectHandlers ties
    // them to their slots.
    N8 = addMenu(MainMenu1, "N8", QStringLiteral("菜单"));
    N13 = addMenuItem(N8, "N13", QStringLiteral("修改密码"));
    N12 = addMenuItem(N8, "N12", QStringLiteral("退出"));

    N9 = addMenu(MainMenu1, "N9", QStringLiteral("工具"));
    N7 = addMenu(N9, "N7", QStringLiteral("特殊功能"));
    N14 = addMenuItem(N7, "N14", QStringLiteral("删除数据库所有信息"));
    N6 = addMenuItem(N9, "N6", QStringLiteral("优化数据库碎片"));
    N5 = addMenuItem(N9, "N5", QStringLiteral("查看数据库信息"));

    N16 = addMenu(MainMenu1, "N16", QStringLiteral("导出"));
    Excel1 = addMenuItem(N16, "Excel1", QStringLiteral("导出Excel"));

    N10 = addMenu(MainMenu1, "N10", QStringLiteral("关于"));
    N11 = addMenuItem(N10, "N11", QStringLiteral("软件更新"));
    N20 = addMenuItem(N10, "N20", QStringLiteral("功能订制"));

    // Belongs to no menu bar entry, so it opens just through the grid's right-click signal.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setAccessibleName(QStringLiteral("列表菜单"));
    PopupMenu1->setFont(font());
    N17 = addMenuItem(PopupMenu1, "N17", QStringLiteral("列出所有:跟进中"));
    N18 = addMenuItem(PopupMenu1, "N18", QStringLiteral("列出所有:未成交"));
    N19 = addMenuItem(PopupMenu1, "N19", QStringLiteral("列出所有:已成交"));
    N1 = addMenuItem(PopupMenu1, "N1", QStringLiteral("转到第一行"));
    N2 = addMenuItem(PopupMenu1, "N2", QStringLiteral("转到下一行"));
    N3 = addMenuItem(PopupMenu1, "N3", QStringLiteral("转到最后一行"));
    N4 = addMenuItem(PopupMenu1, "N4", QStringLiteral("删除选中信息"));
}

void TForm1::buildComponents() {
    // The connections are plain members, constructed before the constructor's body runs, so their
    // addresses are already valid here.
    FDQuery1 = new Query(QStringLiteral("FDQuery1"), &FDConnection1, this);
    FDQuery1->setObjectName(QStringLiteral("FDQuery1"));
    FDQuery2admin = new Query(QStringLiteral("FDQuery2admin"), &FDConnection2admin, this);
    FDQuery2admin->setObjectName(QStringLiteral("FDQuery2admin"));

    DataSource1 = new CustomerListModel(FDQuery1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGrid1->setModel(DataSource1);
    // Kept after setModel, which gives the grid a new selection model.
    bindGridToQuery(DBGrid1, FDQuery1);
    // Built like the first pair on the second connection, but this file attaches it to no view.
    DataSource2admin = new CustomerListModel(FDQuery2admin, this);
    DataSource2admin->setObjectName(QStringLiteral("DataSource2admin"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setFilter(QStringLiteral("xls|*.xls"));
}

// The order differs from the one on screen: from the customer's name Tab goes to the contact box
// and then to the memo, skipping 联系人, which comes eighth. A widget left out of this list gets no
// defined place in the chain.
void TForm1::buildTabOrder() {
    QWidget* const order[] = {
        LabeledEdit_name,  LabeledEdit_Contact,
        Memo_BeiZhu,       ComboBox_Customerchannel,
        ComboBox_type,     ComboBox_enterprise,
        ComboBox_industry, LabeledEdit_linkman,
        ComboBox_Level,    ComboBox_Position,
        DBGrid1,           Button_Search,
        Button_Refresh,    Button1,
        Button2,           ComboBox_SearchKey,
        PageControl1,      Memo1,
    };
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back: (0, 1), then (1, 2), and so on, 17 calls for the 18 widgets.
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::connectHandlers() {
    // The handler pointer is captured by value because the connection outlives this function.
    // Passing the window as context object ends the connection when the window is destroyed.
    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    onClick(Button_Search, &TForm1::Button_SearchClick);
    onClick(Button_Refresh, &TForm1::Button_RefreshClick);
    onClick(Button1, &TForm1::Button1Click);
    onClick(Button2, &TForm1::Button2Click);

    const auto onTrigger = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    onTrigger(N17, &TForm1::N17Click);
    onTrigger(N18, &TForm1::N18Click);
    onTrigger(N19, &TForm1::N19Click);
    onTrigger(N1, &TForm1::N1Click);
    onTrigger(N2, &TForm1::N2Click);
    onTrigger(N3, &TForm1::N3Click);
    onTrigger(N4, &TForm1::N4Click);
    onTrigger(N13, &TForm1::N13Click);
    onTrigger(N12, &TForm1::N12Click);
    onTrigger(N14, &TForm1::N14Click);
    onTrigger(N6, &TForm1::N6Click);
    onTrigger(N5, &TForm1::N5Click);
    onTrigger(Excel1, &TForm1::Excel1Click);
    onTrigger(N11, &TForm1::N11Click);
    onTrigger(N20, &TForm1::N20Click);

    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });

    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The slot gets the column alone; the clicked row is not passed on.
        if (index.isValid()) guarded([&] { DBGrid1CellClick(index.column()); });
    });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area reports this position in the coordinates of its viewport, so it is the
        // viewport that maps it; using the grid itself would shift the menu by the headers.
        // popup() returns at once, without waiting for a choice.
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });

    // Key presses: the search box's own event, and Enter for the default
    // button in every edit box and drop-down box, and on the buttons.
    // A drop-down box hands its keys on to its edit part directly, so an
    // event reaches the filter through one of the two, never both.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
    for (QComboBox* combo : findChildren<QComboBox*>()) combo->installEventFilter(this);
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
}

QLineEdit* TForm1::addLabeledEdit(const char* name, const QString& label, int left, int top,
                                  QLabel** labelOut) {
    auto* edit = new QLineEdit(GroupBox1);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, kBoxWidth, kBoxHeight);
    edit->setAccessibleName(label);

    auto* caption = new QLabel(label, GroupBox1);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    caption->adjustSize();
    // Needs the height that adjustSize has just set. For a box at top 29 and a caption 13 high,
    // the caption lands at 29 - 3 - 13 = 13. A box placed too near the frame's top would push its
    // caption out of view.
    caption->move(left, top - kLabelGap - caption->height());
    caption->setBuddy(edit);
    *labelOut = caption;
    return edit;
}

QComboBox* TForm1::addComboBox(const char* name, const QString& fieldName, int left, int top,
                               const QStringList& items, int currentIndex,
                               const QString& firstText) {
    auto* combo = new QComboBox(GroupBox1);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Typed texts are values, not new suggestions.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setGeometry(left, top, kBoxWidth, kBoxHeight);
    nameComboBox(combo, fieldName);
    combo->addItems(items);
    // Needed even for -1: filling an empty drop-down box makes Qt select the first item by itself.
    // A negative index clears that choice, and firstText then goes into the edit part; for 0 and
    // above firstText is ignored.
    combo->setCurrentIndex(currentIndex);
    if (currentIndex < 0) combo->setEditText(firstText);
    return combo;
}

QPushButton* TForm1::addButton(const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, GroupBox6);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    // No button starts out as the default one; that is left to makeDefaultButton.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

QMenu* TForm1::addMenu(QWidget* parent, const char* name, const QString& title) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QLatin1String(name));
    menu->setAccessibleName(title);
    menu->setFont(font());  // menus are windows and do not inherit it
    // A menu shows up in its parent through this action, so both carry the same name and either
    // can be looked up by it.
    menu->menuAction()->setObjectName(QLatin1String(name));
    // The constructor's parent argument settles ownership alone; the menu becomes reachable
    // through addMenu on the bar or the owning menu. With any other kind of parent it would be
    // created but attached nowhere.
    if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
        bar->addMenu(menu);
    } else if (auto* owner = qobject_cast<QMenu*>(parent)) {
        owner->addMenu(menu);
    }
    return menu;
}

QAction* TForm1::addMenuItem(QMenu* menu, const char* name, const QString& caption) {
    // The window owns the action. Adding it to a menu does not transfer ownership, so deleting the
    // menu would leave the action alive.
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    menu->addAction(action);
    return action;
}

QString TForm1::controlText(QWidget* control) const {
    // qobject_cast yields null for a null pointer or another type, so a control that fits none of
    // the four kinds falls through to the empty string.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QString text = memo->toPlainText();
        // The memo separates lines with a bare "\n". Two lines "a" and "b" come back as "a\r\nb",
        // and setControlText undoes this, so text with "\r\n" breaks survives a round trip.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return QString();
}

void TForm1::setControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Changes the edit part alone. The current index does not follow, even if an item has the
        // same text, so read such a box by its text and not by its index.
        combo->setEditText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memo->setPlainText(plain);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

void TForm1::setPanelText(int index, const QString& text) {
    // An index outside 0 to 2 is ignored here and read as an empty string by panelText, so a wrong
    // index shows no error.
    if (index >= 0 && index < 3) panels_[index]->setText(text);
}

QString TForm1::panelText(int index) const {
    return index >= 0 && index < 3 ? panels_[index]->text() : QString();
}

void TForm1::selectTab(int index) { PageControl1->setCurrentIndex(index); }

void TForm1::clearReport() { Memo1->clear(); }

void TForm1::appendReportLine(const QString& line) { Memo1->appendPlainText(line); }

void TForm1::appendReportLines(const QStringList& lines) {
    for (const QString& line : lines) Memo1->appendPlainText(line);
}

void TForm1::makeDefaultButton(QPushButton* button) {
    // Setting the same button again changes nothing. Otherwise the old button loses its mark
    // before the new one gets it, so at most one carries it. Passing null leaves the window
    // without a default button.
    if (defaultButton_ == button) return;
    if (defaultButton_) defaultButton_->setDefault(false);
    defaultButton_ = button;
    // In Qt the default flag makes Enter click a button only inside dialogs. In this main window
    // the click comes from handleEnterKey, which reads defaultButton_. That is a QPointer and
    // turns null by itself if the button is deleted.
    if (button) button->setDefault(true);
}

QPushButton* TForm1::defaultButton() const { return defaultButton_; }

void TForm1::setLinks(const QString& siteHostValue, const QString& contactLinkValue) {
    siteHost = siteHostValue;
    contactLink = contactLinkValue;
    // Updates the label on the about tab. Called on its own, setSiteHost changes that label and
    // leaves the siteHost member as it was.
    setSiteHost(siteHostValue);
}

void TForm1::setSiteHost(const QString& host) {
    Label7->setText(host);
    // The label sits in no layout, so it must be resized by hand or a longer text would be cut
    // off. Its top left corner stays where buildAboutTab put it.
    Label7->adjustSize();
}

void TForm1::hideMainFormAndTerminate() {
    // Set before close(), so code that runs during the close already sees mainFormHidden() return
    // true. The timer, running since the constructor, is stopped for the same reason: no tick
    // should follow.
    mainFormHidden_ = true;
    Timer1->stop();
    close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool inSearchKey =
        watched == ComboBox_SearchKey || watched == ComboBox_SearchKey->lineEdit();
    // The search box applies the Enter rule itself, before its key-press event:
    // the Enter that makes the default button must not also click it.
    if (inSearchKey) return handleSearchKeyEvent(event) || QMainWindow::eventFilter(watched, event);
    // The type test must come first, because handleEnterKey casts the event to a key event without
    // checking. Returning true swallows the key, so the watched widget never sees it.
    if (event->type() == QEvent::KeyPress && handleEnterKey(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

// Enter in an edit box or drop-down box clicks the default button once there
// is one; Enter on a focused button clicks that button.
bool TForm1::handleEnterKey(QObject* watched, QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, which is masked out so that it counts as
    // plain Enter. Shift+Enter or Ctrl+Enter keeps its modifier and is left to the widget.
    if (!isEnterKey(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (!button->isEnabled()) return false;
        button->click();
        return true;
    }
    // Falls through when no default button was set, when it has been deleted, or when it is
    // disabled or not visible, as a button on a tab page that is not in front. The box then
    // handles Enter itself.
    if (!defaultButton_ || !defaultButton_->isVisible() || !defaultButton_->isEnabled())
        return false;
    // click() runs the button's handler to its end before this returns.
    defaultButton_->click();
    return true;
}

// Every key press in the search box that yields a character, typed or
// committed by an input method, is its key-press event. The Enter rule comes
// first, as a default button takes Enter before the box sees it.
bool TForm1::handleSearchKeyEvent(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With no usable default button this is false, so Enter goes on to the slot as '\r'. If
        // the slot then calls makeDefaultButton, the next Enter stops here and clicks that button.
        if (isEnterKey(key) && handleEnterKey(ComboBox_SearchKey, event)) return true;
        if (const auto typed = typedCharacter(key))
            guarded([&] { ComboBox_SearchKeyKeyPress(*typed); });
    } else if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        // One call for each UTF-16 unit: committing 客户 calls the slot twice. While the user is
        // still composing, the commit string is empty and nothing is called.
        for (const QChar ch : input->commitString())
            guarded([&] { ComboBox_SearchKeyKeyPress(ch); });
    }
    // The event goes on to the box, so the character is still entered. The slot has run before
    // that and sees the box's text without the new character.
    return false;
}

}  // namespace corvane
