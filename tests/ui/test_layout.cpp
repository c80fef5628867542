// The main window as laid out: every control's kind, place, first text and
// items, the tabs, menus, status bar, tab order, resizing, accessible names,
// the Enter rule of the default button, the save dialog's seam, the visual
// style and Qt's Chinese texts. No command is run here.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "CustomerListModel.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "ReportTab.h"
#include "SaveDialog.h"
#include "Style.h"
#include "TestSupport.h"
#include "Translations.h"

using namespace corvane;
using corvane::test::itemTexts;

namespace {

// The window with its protected steps reachable.
class Form : public MainWindow {
public:
    using MainWindow::hideMainFormAndTerminate;
};

// An object without an accessible interface gives the same empty string as one whose name is
// empty, so a check for a non-empty name fails on either.
QString accessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Takes a QWidget because menus and the menu bar both keep their entries as widget actions. The
// names come in the order of the entries, so comparing the whole list checks order and number as
// well as names.
QStringList actionNames(const QWidget* menu) {
    QStringList names;
    for (const QAction* action : menu->actions()) names << action->objectName();
    return names;
}

// The raw text of each action, in menu order. An accelerator mark would still be in it and would
// make a comparison fail.
QStringList actionTexts(const QWidget* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

}  // namespace

// Qt Test runs each private slot as a test and feeds a slot its rows from the slot of the same
// name ending in _data. init() and cleanup() run around every row, so each row gets a window of
// its own and may change texts, size or focus without putting them back.
class TestLayout : public QObject {
    Q_OBJECT

private:
    // Created in init() and destroyed in cleanup(). Pointers to controls belong to this window and
    // must not be kept from one test to the next.
    std::unique_ptr<Form> form;

    // Looks the widget up by object name whatever its class, which suits the tests that take names
    // from a table. The null result does not say which name failed, so the name is logged here.
    QWidget* control(const QString& name) {
        auto* widget = form->findChild<QWidget*>(name);
        if (!widget) qWarning("no control named %s", qPrintable(name));
        return widget;
    }

    // For tests that need a laid out window, real focus or painting. The checks here return from
    // this helper only: a failure is recorded, and the calling test carries on from its next line.
    void showForm() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Activation comes after the window is on screen. Until the window is active no widget of
        // it has the keyboard focus, and the tests that read QApplication::focusWidget() would
        // find null.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

private slots:
    void init() {
        // The script starts before the window is built and ends after it is destroyed, so the
        // window's whole life falls inside it.
        ModalScript::begin();
        form = std::make_unique<Form>();
    }

    void cleanup() {
        // The window goes first, so that the counts taken below include anything its destruction
        // sets off.
        form.reset();
        // The style sheet belongs to the application and outlives the window. Left in place by
        // styleResourceAppliesTheLook(), it would change the look and sizes that later tests
        // measure.
        qApp->setStyleSheet(QString());
        // Both counts are read before end() and compared after it. A failing QCOMPARE returns at
        // once, so comparing first could leave the script running into the next test.
        const int unused = ModalScript::unusedAnswers();
        const int unanswered = ModalScript::unansweredQuestions();
        ModalScript::end();
        QCOMPARE(unused, 0);
        QCOMPARE(unanswered, 0);
    }

    // Tests, the style sheet and accessibility tools find the window's parts
    // by these names: each must still name exactly one object of the window.
    void layoutObjectNamesAreUnchanged() {
        // The list mixes widgets with plain objects such as the timer, the queries and the save
        // dialog, which is why the search below goes through QObject children and not only
        // widgets.
        const QStringList names = {
            "ClientArea",
            "PageControl1",
            "TabSheet1",
            "TabSheet2",
            "TabSheet3",
            "GroupBox1",
            "GroupBox2",
            "GroupBox3",
            "GroupBox6",
            "LabeledEdit_name",
            "LabeledEdit_nameLabel",
            "LabeledEdit_linkman",
            "LabeledEdit_linkmanLabel",
            "LabeledEdit_Contact",
            "LabeledEdit_ContactLabel",
            "ComboBox_Customerchannel",
            "ComboBox_Level",
            "ComboBox_enterprise",
            "ComboBox_industry",
            "ComboBox_Position",
            "ComboBox_type",
            "LabeledEdit_EditTime",
            "Edit_ID",
            "Label1",
            "Memo_BeiZhu",
            "ComboBox_SearchKey",
            "Button_Search",
            "Button_Refresh",
            "Button1",
            "Button2",
            "DBGrid1",
            "Memo1",
            "Label7",
            "Edit_SoftVer",
            "StatusBar1",
            "StatusBar1Panel0",
            "StatusBar1Panel1",
            "StatusBar1Panel2",
            "MainMenu1",
            "N8",
            "N13",
            "N12",
            "N9",
            "N7",
            "N14",
            "N6",
            "N5",
            "N16",
            "Excel1",
            "N10",
            "N11",
            "N20",
            "PopupMenu1",
            "N17",
            "N18",
            "N19",
            "N1",
            "N2",
            "N3",
            "N4",
            "Timer1",
            "SaveDialog1",
            "FDQuery1",
            "FDQuery2admin",
            "DataSource1",
            "DataSource2admin",
        };
        // Counts how many objects bear each name, since findChild() would return the first match
        // and hide a second one.
        QMap<QString, int> seen;
        for (const QObject* object : form->findChildren<QObject*>()) {
            // A menu and the action that opens it share their name.
            if (qobject_cast<const QAction*>(object) && object->parent() &&
                qobject_cast<const QMenu*>(object->parent()))
                continue;
            // Objects without a name are all counted under the empty string, which is not in the
            // list, so they do no harm.
            ++seen[object->objectName()];
        }
        // The window is not among its own children, so its name needs a check apart from the list.
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        // value() gives 0 for a name that was not seen, so a missing name and a doubled one both
        // fail here, and the message tells which name it was.
        for (const QString& name : names) QVERIFY2(seen.value(name) == 1, qPrintable(name));
    }

    // One row for each control, read by controls(). An index of -2 marks a control that is not a
    // drop-down box, where the index is not compared; -1 is a real expectation and means that no
    // item is chosen.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QRect>("geometry");  // null: not fixed by the layout

        const QStringList none;
        // The object name also serves as the row's label, so a failure in the log names the
        // control. Names and class names are plain ASCII; the texts arrive as QString because many
        // are Chinese.
        auto row = [](const char* name, const char* kind, const QString& text,
                      const QStringList& items, int index, bool shown, bool enabled,
                      const QRect& geometry) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << text
                                << items << index << shown << enabled << geometry;
        };
        // The editing panel.
        row("LabeledEdit_name", "QLineEdit", "", none, -2, true, true, QRect(11, 29, 121, 21));
        // A label's size depends on the font, so its rectangle is left null here. The place of the
        // three box labels is checked against their boxes in labelledBoxesHaveTheirLabelAbove().
        row("LabeledEdit_nameLabel", "QLabel", "客户名称", none, -2, true, true, QRect());
        row("LabeledEdit_linkman", "QLineEdit", "", none, -2, true, true, QRect(152, 29, 121, 21));
        row("LabeledEdit_linkmanLabel", "QLabel", "联系人", none, -2, true, true, QRect());
        row("LabeledEdit_Contact", "QLineEdit", "", none, -2, true, true, QRect(291, 29, 121, 21));
        row("LabeledEdit_ContactLabel", "QLabel", "联系方式", none, -2, true, true, QRect());
        row("ComboBox_Customerchannel", "QComboBox", "电话营销",
            {"电话营销", "搜索引擎", "朋友介绍", "其他来源", "自然登门"}, 0, true, true,
            QRect(434, 29, 121, 21));
        // The first text is the second item, hence index 1.
        row("ComboBox_Level", "QComboBox", "★★", {"★", "★★", "★★★", "★★★★", "★★★★★"}, 1, true, true,
            QRect(582, 29, 121, 21));
        // The first text is not one of the items: it stands in the edit field as a prompt while
        // the index is -1. The next two boxes work the same way.
        row("ComboBox_enterprise", "QComboBox", "企业类别",
            {"民营企业", "国营企业", "外资企业", "政府机关"}, -1, true, true,
            QRect(11, 59, 121, 21));
        row("ComboBox_industry", "QComboBox", "行业类别",
            {"互联网", "金融", "医院", "房地产", "其他"}, -1, true, true, QRect(152, 59, 121, 21));
        row("ComboBox_Position", "QComboBox", "职位",
            {"老板", "董事长", "总经理", "负责人", "业务员", "技术员", "销售顾问"}, -1, true, true,
            QRect(291, 59, 121, 21));
        row("ComboBox_type", "QComboBox", "未成交", {"未成交", "跟进中", "已成交"}, 0, true, true,
            QRect(434, 59, 121, 21));
        // The only disabled control of the table. The program can still set its text, as
        // controlTexts() shows.
        row("LabeledEdit_EditTime", "QLineEdit", "", none, -2, true, false,
            QRect(582, 59, 121, 21));
        // Hidden but still present and enabled. Its text can be written and read like that of a
        // visible box, which the "hidden edit" row of controlTexts_data() relies on.
        row("Edit_ID", "QLineEdit", "", none, -2, false, true, QRect(709, 59, 121, 21));
        row("Label1", "QLabel", "备注", none, -2, true, true, QRect());
        // The memo ends at 11 + 692 = 703, the same right edge as the boxes at 582 with width 121
        // above it.
        row("Memo_BeiZhu", "QPlainTextEdit", "", none, -2, true, true, QRect(11, 104, 692, 119));
        // The button bar.
        row("ComboBox_SearchKey", "QComboBox", "", none, -1, true, true, QRect(11, 14, 135, 21));
        // The buttons start at 12 and are 25 high, the search box starts at 14 and is 21 high, so
        // both are centred on 24.5 and look level. Changing one height means moving that control
        // too.
        row("Button_Search", "QPushButton", "查询", none, -2, true, true, QRect(152, 12, 75, 25));
        row("Button_Refresh", "QPushButton", "刷新", none, -2, true, true, QRect(246, 12, 75, 25));
        row("Button1", "QPushButton", "添加", none, -2, true, true, QRect(341, 12, 75, 25));
        row("Button2", "QPushButton", "编辑", none, -2, true, true, QRect(434, 12, 75, 25));
        // The grid and the other tabs.
        row("DBGrid1", "QTableView", "", none, -2, true, true, QRect());
        row("Memo1", "QPlainTextEdit", "", none, -2, true, true, QRect());
        row("Label7", "QLabel", "", none, -2, true, true, QRect());
        // Hidden like Edit_ID, but it starts with a text.
        row("Edit_SoftVer", "QLineEdit", "1.0", none, -2, false, true, QRect(56, 184, 121, 21));
    }

    // Compares one control with its row in the window as constructed. The window is not shown, so
    // these are the values before any event has been handled.
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QFETCH(int, currentIndex);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(QRect, geometry);

        QWidget* widget = control(name);
        QVERIFY(widget);
        // The class name must match exactly, so replacing a control by a subclass with its own
        // meta-object fails here even if it behaves alike.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
        // No button may start as the default one. Enter in an edit box then clicks nothing until
        // makeDefaultButton() is called, which is what enterRule() builds on.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        } else if (!qobject_cast<QTableView*>(widget)) {
            // A table has no single text, so the grid skips this comparison and the empty text in
            // its row is only a filler.
            QCOMPARE(form->controlText(widget), text);
        }
        // NoInsert keeps typed text as a plain value and the list as it was. The index is compared
        // apart from the text because a prompt such as 职位 shows text with no item chosen.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
            QCOMPARE(itemTexts(combo), items);
            QCOMPARE(combo->currentIndex(), currentIndex);
        }
        // isHidden() tells whether the control itself was hidden. isVisible() would be false for
        // every control here, because the window has not been shown.
        QCOMPARE(!widget->isHidden(), shown);
        QCOMPARE(widget->isEnabled(), enabled);
        // A null rectangle in the row means that the place is not fixed, so nothing is compared.
        if (!geometry.isNull()) QCOMPARE(widget->geometry(), geometry);
    }

    void labelledBoxesHaveTheirLabelAbove_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("name") << "LabeledEdit_name";
        QTest::newRow("linkman") << "LabeledEdit_linkman";
        QTest::newRow("contact") << "LabeledEdit_Contact";
    }

    // Takes the edit box's name from the row and finds its label by adding "Label" to it, so the
    // pair must keep this naming.
    void labelledBoxesHaveTheirLabelAbove() {
        QFETCH(QString, edit);
        QWidget* box = control(edit);
        auto* label = qobject_cast<QLabel*>(control(edit + "Label"));
        // The cast also gives null if the object found is not a label, so this one check covers a
        // missing box, a missing label and a wrong class.
        QVERIFY(box && label);
        QCOMPARE(label->buddy(), box);
        QCOMPARE(label->x(), box->x());
        // QRect::bottom() is the last row inside the label, one less than y plus height. Adding 1
        // gives the first row below it, and 3 is the gap. For a box at y 29 the label's bottom
        // must be 25.
        QCOMPARE(label->geometry().bottom() + 1 + 3, box->y());
    }

    void memosScrollAndWrap() {
        QCOMPARE(form->control<QPlainTextEdit>("Memo_BeiZhu")->verticalScrollBarPolicy(),
                 Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->control<QPlainTextEdit>("Memo_BeiZhu")->lineWrapMode(),
                 QPlainTextEdit::WidgetWidth);
        // With this off, Tab would type a tab character into the memo and tabOrder() could not get
        // past it.
        QVERIFY(form->control<QPlainTextEdit>("Memo_BeiZhu")->tabChangesFocus());
        QCOMPARE(form->control<QPlainTextEdit>("Memo1")->verticalScrollBarPolicy(),
                 Qt::ScrollBarAlwaysOn);
        // The note label is tied to its memo as buddy, as the labels of the edit boxes are to
        // theirs.
        QCOMPARE(form->control<QLabel>("Label1")->buddy(),
                 form->control<QPlainTextEdit>("Memo_BeiZhu"));
    }

    // The number of a tab and the number in its object name do not agree, so tests that call
    // selectTab() must go by the position checked here.
    void tabsInOrder() {
        QTabWidget* tabs = form->control<QTabWidget>("PageControl1");
        QCOMPARE(tabs->objectName(), QStringLiteral("PageControl1"));
        QCOMPARE(tabs->count(), 4);  // 客户统计 comes after them
        QCOMPARE(tabs->tabText(3), QStringLiteral("客户统计"));
        // TabSheet3 stands second and TabSheet2 third. Position 1 is therefore the database page
        // with Memo1, not the about page.
        const QStringList names = {"TabSheet1", "TabSheet3", "TabSheet2"};
        const QStringList captions = {"信息管理", "数据库信息", "关于"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), names[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        QCOMPARE(tabs->currentIndex(), 0);
        // Selecting by index must bring up the page that stands there. The resizing test uses the
        // same index to reach Memo1.
        form->selectTab(1);
        QCOMPARE(tabs->currentWidget(), form->control<QWidget>("TabSheet3"));
    }

    // The frames have no titles, and each part must sit directly in its own frame or page. The
    // coordinates in controls_data() are relative to the parent, so moving a control to another
    // parent would change what they mean.
    void frames() {
        QCOMPARE(form->control<QGroupBox>("GroupBox1")->title(), QString());
        QCOMPARE(form->control<QGroupBox>("GroupBox6")->title(), QString());
        QCOMPARE(form->control<QGroupBox>("GroupBox2")->title(), QString());
        QCOMPARE(form->control<QGroupBox>("GroupBox3")->title(), QString());
        QCOMPARE(form->control<QGroupBox>("GroupBox1")->parentWidget(),
                 form->control<QWidget>("TabSheet1"));
        QCOMPARE(form->control<QGroupBox>("GroupBox3")->parentWidget(),
                 form->control<QWidget>("TabSheet3"));
        QCOMPARE(form->control<QTableView>("DBGrid1")->parentWidget(),
                 form->control<QGroupBox>("GroupBox2"));
        QCOMPARE(form->control<QPlainTextEdit>("Memo1")->parentWidget(),
                 form->control<QGroupBox>("GroupBox3"));
        QCOMPARE(form->control<QLabel>("Label7")->parentWidget(),
                 form->control<QWidget>("TabSheet2"));
    }

    void window() {
        QCOMPARE(form->windowTitle(), QString());
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->font().pointSize(), 8);
        QCOMPARE(form->font().families().value(0), QStringLiteral("Tahoma"));
        // Tahoma has no Chinese characters, so a family that has them must stand in the list for
        // the captions to be drawn.
        QVERIFY(form->font().families().contains(QStringLiteral("Noto Sans CJK SC")));
        QCOMPARE(form->control<QLabel>("Label7")->font().pointSize(), 14);
        QCOMPARE(form->control<QLabel>("Label7")->font().families().value(0),
                 QStringLiteral("Tahoma"));
        QVERIFY(form->menuBar() == form->control<QMenuBar>("MainMenu1"));

        showForm();
        // Client area: the tabs and the status bar; the menu bar is on top of it.
        // As laid out, unless the screen is narrower.
        const int frame = form->frameGeometry().width() - form->geometry().width();
        // The frame's width is taken off because the screen has to hold the borders as well. With
        // 800 pixels available and 8 of frame, the expected width is min(875, 792) = 792.
        const int width = qMin(875, form->screen()->availableGeometry().width() - frame);
        QCOMPARE(form->centralWidget()->size(), QSize(width, 516));
        QCOMPARE(form->control<QStatusBar>("StatusBar1")->size(), QSize(width, 19));
        QCOMPARE(form->control<QGroupBox>("GroupBox1")->height(), 239);
        QCOMPARE(form->control<QGroupBox>("GroupBox6")->height(), 50);
        QCOMPARE(form->control<QGroupBox>("GroupBox1")->width(),
                 form->control<QWidget>("TabSheet1")->width());
        // The last row inside a page is its height less 1, so this holds when the list's frame
        // reaches the very bottom of the page with no gap left.
        QCOMPARE(form->control<QGroupBox>("GroupBox2")->geometry().bottom(),
                 form->control<QWidget>("TabSheet1")->height() - 1);
        // Measured with the window's frame and on the screen's free area, without task bars. The
        // horizontal and vertical distances are added: 10 to the side and 25 down make 35 and
        // pass, 30 and 15 make 45 and fail.
        const QPoint offCentre =
            form->frameGeometry().center() - form->screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 40, "the window opens centred");
    }

    // Checks how the data objects are joined: two connections, a list on each, a model on each
    // list, and the grid on the customer model.
    void components() {
        QCOMPARE(form->customerConnection().name(), QStringLiteral("FDConnection1"));
        QCOMPARE(form->adminConnection().name(), QStringLiteral("FDConnection2admin"));
        QCOMPARE(form->customerList()->name(), QStringLiteral("FDQuery1"));
        // The addresses are compared, so the list must use the window's own connection object and
        // not another one with the same name.
        QCOMPARE(form->customerList()->connection(), &form->customerConnection());
        QCOMPARE(form->adminList()->name(), QStringLiteral("FDQuery2admin"));
        QCOMPARE(form->adminList()->connection(), &form->adminConnection());
        // Building the window must not open a list or the customer connection; they only exist and
        // are joined up at this point.
        QVERIFY(!form->customerList()->isOpen());
        QVERIFY(!form->adminList()->isOpen());
        QVERIFY(!form->customerConnection().isOpen());
        QCOMPARE(form->customerModel()->query(), form->customerList());
        QCOMPARE(form->adminModel()->query(), form->adminList());
        QCOMPARE(form->control<QTableView>("DBGrid1")->model(), form->customerModel());
        QCOMPARE(form->control<QTimer>("Timer1")->interval(), 1000);
        // The timer already runs before the window is shown, but its first tick takes a second and
        // an event loop, so the status bar's texts are still empty in a fresh window.
        QVERIFY(form->control<QTimer>("Timer1")->isActive());
        // Label and pattern alternate between the bars, so this text holds two entries.
        // saveDialogFilters() checks how such a text is turned into Qt's form.
        QCOMPARE(form->control<SaveDialog>("SaveDialog1")->filter(),
                 QStringLiteral("Excel 97-2003 工作簿|*.xls|Excel 工作簿|*.xlsx"));
        QCOMPARE(form->defaultButton(), nullptr);
    }

    void grid() {
        QTableView* grid = form->control<QTableView>("DBGrid1");
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!grid->horizontalHeader()->isHidden());
        QVERIFY(!grid->verticalHeader()->isHidden());
        // Under this policy the grid opens no menu by itself and only sends
        // customContextMenuRequested, so the window has to answer that signal.
        QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);

        showForm();
        // The signal is sent by hand, which tests the window's answer without depending on how the
        // platform turns a right click into a menu request.
        emit grid->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(form->control<QMenu>("PopupMenu1")->isVisible());
        // Closed again so that no popup is left open when cleanup() destroys the window.
        form->control<QMenu>("PopupMenu1")->hide();
    }

    // One row for each menu. A submenu shows up twice: N7 is an item of N9 and has a row of its
    // own for what is inside it. Names and texts are separate lists in the same order.
    void mainMenu_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("itemNames");
        QTest::addColumn<QStringList>("itemTexts");
        QTest::newRow("N8") << "N8"
                            << "菜单" << QStringList{"N13", "N12"}
                            << QStringList{"修改密码", "退出"};
        QTest::newRow("N9") << "N9"
                            << "工具" << QStringList{"N7",           "N6",
                                                     "N5",           "FollowUps",
                                                     "DueToday",     "recycleBinAction",
                                                     "backupAction", "restoreAction",
                                                     "UploadToTeam"}
                            << QStringList{"特殊功能",    "优化数据库碎片", "查看数据库信息",
                                           "跟进记录…",   "今日待跟进",     "回收站…",
                                           "备份数据库…", "从备份恢复…",    "上传到团队服务器…"};
        QTest::newRow("N7") << "N7"
                            << "特殊功能" << QStringList{"N14"}
                            << QStringList{"删除数据库所有信息"};
        QTest::newRow("N16") << "N16"
                             << "导出" << QStringList{"Excel1"} << QStringList{"导出Excel"};
        QTest::newRow("N10") << "N10"
                             << "关于" << QStringList{"N11", "N20"}
                             << QStringList{"软件更新", "功能订制"};
        // A context menu hangs on no menu bar entry, so its title is empty.
        QTest::newRow("PopupMenu1")
            << "PopupMenu1"
            << "" << QStringList{"N17", "N18", "N19", "N1", "N2", "N3", "N4"}
            << QStringList{"列出所有:跟进中", "列出所有:未成交", "列出所有:已成交", "转到第一行",
                           "转到下一行",      "转到最后一行",    "删除选中信息"};
    }

    void mainMenu() {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, itemNames);
        QFETCH(QStringList, itemTexts);
        // The search asks for a QMenu because the action that opens a menu bears the same name,
        // and a search for any object could return that action.
        auto* widget = form->findChild<QMenu*>(menu);
        QVERIFY(widget);
        QCOMPARE(widget->title(), title);
        QCOMPARE(actionNames(widget), itemNames);
        QCOMPARE(actionTexts(widget), itemTexts);
    }

    // Only the entries of the bar itself are compared. N7 is missing from the list because it
    // opens from inside N9.
    void mainMenuEntriesInOrder() {
        QCOMPARE(actionNames(form->control<QMenuBar>("MainMenu1")),
                 (QStringList{"N8", "N9", "ImportMenu", "N16", "N10"}));
        QCOMPARE(actionTexts(form->control<QMenuBar>("MainMenu1")),
                 (QStringList{"菜单", "工具", "导入", "导出", "关于"}));
    }

    void menusHaveNoShortcutsAcceleratorsOrSeparators() {
        const QList<QAction*> actions = form->findChildren<QAction*>();
        // The loop below would pass on an empty list, so this makes sure there are actions to look
        // at. It is a lower limit, so adding entries does not break it; the exact number is
        // checked in everyFocusableControlAndActionHasAName().
        QVERIFY(actions.size() >= 22);
        for (const QAction* action : actions) {
            QVERIFY2(!action->isSeparator(), qPrintable(action->objectName()));
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
            // In Qt an ampersand in an action's text marks the next letter as its accelerator.
            QVERIFY2(!action->text().contains(QLatin1Char('&')), qPrintable(action->text()));
        }
        // A menu can hold an action that is not a child of the window, which the search above
        // would miss, so the separators are looked for through the menus as well.
        for (const QMenu* menu : form->findChildren<QMenu*>()) {
            for (const QAction* action : menu->actions()) QVERIFY(!action->isSeparator());
        }
    }

    void statusBar() {
        // Nothing has ticked yet: the clock's panel is empty until the first second.
        QCOMPARE(form->panelText(0), QString());
        QCOMPARE(form->panelText(1), QString());
        QCOMPARE(form->panelText(2), QString());
        showForm();
        // Three panels; a fourth shows only while work runs in the background.
        QList<QLabel*> panels = form->control<QStatusBar>("StatusBar1")
                                    ->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        // A label that exists but is not visible would make the count 4 and could shift the
        // indexes used below, so it is dropped first. This needs the window on screen, since
        // before that no label is visible.
        panels.removeIf([](const QLabel* panel) { return !panel->isVisible(); });
        QCOMPARE(panels.size(), 3);
        QCOMPARE(panels[0]->width(), 200);
        QCOMPARE(panels[1]->width(), 300);
        // The search returns children in no promised screen order. This shows that indexes 0, 1
        // and 2 run from left to right, which the width checks and the text checks depend on.
        QVERIFY(panels[0]->x() < panels[1]->x() && panels[1]->x() < panels[2]->x());
        // Remembered before the window is widened, to be compared with the new edge afterwards.
        const int rightEdge = panels[2]->geometry().right();

        // The text is read back through the window and from the label itself, which ties the panel
        // number to the label at that place. No events are handled between writing and reading, so
        // a tick of the timer cannot change the text in between.
        form->setPanelText(0, QStringLiteral("共12"));
        QCOMPARE(form->panelText(0), QStringLiteral("共12"));
        QCOMPARE(panels[0]->text(), QStringLiteral("共12"));
        form->setPanelText(2, QStringLiteral("2024-01-02 03:04:05"));
        QCOMPARE(panels[2]->text(), QStringLiteral("2024-01-02 03:04:05"));

        // The last panel runs to the right edge: it takes the whole widening.
        form->resize(form->width() + 100, form->height());
        // The new layout may arrive only with later events, so this comparison is repeated until
        // it holds. A right edge of 870 must become 970, while the first two panels keep their
        // widths.
        QTRY_COMPARE(panels[2]->geometry().right(), rightEdge + 100);
        QCOMPARE(panels[0]->width(), 200);
        QCOMPARE(panels[1]->width(), 300);
    }

    // Walks the whole chain with real key presses, forwards and then backwards, and compares the
    // focused widget after each step.
    void tabOrder() {
        showForm();
        // The order does not follow the places on screen: from the name the focus goes to the
        // contact box and the memo, and the grid comes before the search buttons. A new focusable
        // control on this page has to be added here at its place in the chain.
        const QStringList order = {"LabeledEdit_name",  "LabeledEdit_Contact",
                                   "Memo_BeiZhu",       "ComboBox_Customerchannel",
                                   "ComboBox_type",     "ComboBox_enterprise",
                                   "ComboBox_industry", "LabeledEdit_linkman",
                                   "ComboBox_Level",    "ComboBox_Position",
                                   "DBGrid1",           "Button_Search",
                                   "Button_Refresh",    "Button1",
                                   "Button2",           "ComboBox_SearchKey"};
        form->control<QLineEdit>("LabeledEdit_name")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->control<QLineEdit>("LabeledEdit_name"));
        for (int i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus now, so the walk stops at the first
            // wrong link and the message shows where it went instead.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Guards the next line, which would otherwise use a null pointer if the focus were
            // lost.
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
        }
        // And back again.
        for (int i = order.size() - 2; i >= 0; --i) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, so that key is sent along
            // with the modifier. The walk starts at index 14 of 16, since the focus already rests
            // on the last entry.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
        }
    }

    // Measures everything, enlarges the window by 200 by 150 and measures again. Width may go to
    // all the frames, height only to the list's frame with the grid and to the report's memo.
    void growingGivesExtraHeightToTheGridAndTheReport() {
        showForm();
        const QStringList fixedControls = {"LabeledEdit_name",
                                           "LabeledEdit_linkman",
                                           "LabeledEdit_Contact",
                                           "ComboBox_Customerchannel",
                                           "ComboBox_Level",
                                           "ComboBox_enterprise",
                                           "ComboBox_industry",
                                           "ComboBox_Position",
                                           "ComboBox_type",
                                           "LabeledEdit_EditTime",
                                           "Label1",
                                           "Memo_BeiZhu",
                                           "ComboBox_SearchKey",
                                           "Button_Search",
                                           "Button_Refresh",
                                           "Button1",
                                           "Button2"};
        QList<QRect> before;
        // Each place is relative to the control's parent, so it stays the same as long as the
        // control keeps its spot inside its frame. The list is filled in the order of the names,
        // and the loop below relies on that.
        for (const QString& name : fixedControls) before << control(name)->geometry();
        const QSize group1 = form->control<QGroupBox>("GroupBox1")->size();
        const QSize group6 = form->control<QGroupBox>("GroupBox6")->size();
        const QSize group2 = form->control<QGroupBox>("GroupBox2")->size();
        const QSize grid = form->control<QTableView>("DBGrid1")->size();
        // The memo is on the second page, which is brought up so that its size is the laid out
        // one. The first page is then restored for the comparisons that follow.
        form->selectTab(1);
        const QSize memo1 = form->control<QPlainTextEdit>("Memo1")->size();
        form->selectTab(0);

        form->resize(form->width() + 200, form->height() + 150);
        // Waits until the new layout has come through. The plain comparisons after it need no
        // waiting, because they look at the same page.
        QTRY_COMPARE(form->control<QGroupBox>("GroupBox2")->height(), group2.height() + 150);
        // The upper two frames grow by 200 in width and by nothing in height, which leaves all 150
        // for the list's frame below them.
        QCOMPARE(form->control<QGroupBox>("GroupBox1")->size(), group1 + QSize(200, 0));
        QCOMPARE(form->control<QGroupBox>("GroupBox6")->size(), group6 + QSize(200, 0));
        QCOMPARE(form->control<QGroupBox>("GroupBox2")->width(), group2.width() + 200);
        QCOMPARE(form->control<QTableView>("DBGrid1")->size(), grid + QSize(200, 150));
        for (int i = 0; i < fixedControls.size(); ++i)
            QCOMPARE(control(fixedControls[i])->geometry(), before[i]);
        form->selectTab(1);
        // Here again the page has only just been brought up, so the comparison is repeated until
        // the layout has settled.
        QTRY_COMPARE(form->control<QPlainTextEdit>("Memo1")->size(), memo1 + QSize(200, 150));
    }

    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessible");
        // These names say what a field is for, not what it holds: the channel box shows 电话营销 but
        // is called 客户渠道. The first column is a plain ASCII object name, the second is UTF-8 and
        // has to be converted as such.
        const char* const rows[][2] = {
            {"LabeledEdit_name", "客户名称"},
            {"LabeledEdit_linkman", "联系人"},
            {"LabeledEdit_Contact", "联系方式"},
            {"ComboBox_Customerchannel", "客户渠道"},
            {"ComboBox_Level", "级别"},
            {"ComboBox_enterprise", "企业类别"},
            {"ComboBox_industry", "行业类别"},
            {"ComboBox_Position", "职位"},
            {"ComboBox_type", "类型"},
            {"LabeledEdit_EditTime", "编辑时间"},
            {"Memo_BeiZhu", "备注"},
            {"ComboBox_SearchKey", "查询内容"},
            {"Button_Search", "查询"},
            {"Button_Refresh", "刷新"},
            {"Button1", "添加"},
            {"Button2", "编辑"},
            {"DBGrid1", "客户列表"},
            {"Memo1", "数据库信息"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
    }

    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessible);
        // An empty result, whether from a missing interface or a missing name, fails here because
        // every row expects some text.
        QCOMPARE(accessibleName(control(name)), accessible);
    }

    // A screen reader should hear the field's name and its present text as two things. The test
    // reads the name, changes the text and checks that the value follows.
    void dropDownBoxesAreNamedByTheirFieldAndValuedByTheirText() {
        QComboBox* combo = form->control<QComboBox>("ComboBox_Customerchannel");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("客户渠道"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("电话营销"));
        // This text is not one of the items, so the value has to come from the edit field and not
        // from the chosen item.
        form->setControlText(combo, QStringLiteral("展会"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("展会"));
        QCOMPARE(accessible->childCount(), 2);
        // The edit field inside the box is its second child and carries the field's name too, so
        // the name is also found by a tool that lands on the inner edit field.
        QCOMPARE(accessible->child(1)->object(), combo->lineEdit());
        QCOMPARE(accessible->child(1)->text(QAccessible::Name), QStringLiteral("客户渠道"));
        // Finding a child by index and asking for its index must agree, or a tool walking through
        // the children would lose its place.
        QCOMPARE(accessible->indexOfChild(accessible->child(0)), 0);
        QVERIFY(accessible->state().editable);

        // A box without a name of its own keeps its text as name.
        QComboBox plain;
        // The first item added to an empty box becomes the current one, so 甲 is now its text.
        plain.addItem(QStringLiteral("甲"));
        QCOMPARE(accessibleName(&plain), QStringLiteral("甲"));
    }

    void everyFocusableControlAndActionHasAName() {
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            // Widgets that take no focus need no name. One with a focus proxy hands the focus to
            // another widget, which is examined in its own turn if it belongs to the window.
            if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy()) continue;
            QVERIFY2(!accessibleName(widget).isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                              widget->metaObject()->className())));
        }
        // Every entry and item of the two menus.
        QList<QAction*> actions = form->control<QMenuBar>("MainMenu1")->actions();
        // Menus without an object name are left out, so that the sum below covers the bar and the
        // named menus only.
        for (QMenu* menu : form->findChildren<QMenu*>()) {
            if (!menu->objectName().isEmpty()) actions += menu->actions();
        }
        // The menu bar's own entries come first, then the items of each menu, 28 in all. An item
        // added to or taken from any menu changes this sum, so the line has to be changed with it.
        QCOMPARE(actions.size(), 5 + 2 + 9 + 1 + 1 + 1 + 2 + 7);
        for (QAction* action : actions) {
            QVERIFY(!action->objectName().isEmpty());
            QVERIFY2(!action->text().isEmpty(), qPrintable(action->objectName()));
        }
        // Menu items as assistive technology sees them.
        for (QMenu* menu : form->findChildren<QMenu*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
            QVERIFY(accessible);
            // The number of accessible children must equal the number of actions before they are
            // compared one by one, because the loop pairs them by index.
            QCOMPARE(accessible->childCount(), menu->actions().size());
            for (int i = 0; i < accessible->childCount(); ++i)
                QCOMPARE(accessible->child(i)->text(QAccessible::Name),
                         menu->actions().at(i)->text());
        }
    }

    // The text to write and the text expected back stand in two columns. They are equal in every
    // row, so each row is a round trip through setControlText() and controlText().
    void controlTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("edit") << "LabeledEdit_name"
                              << "某公司"
                              << "某公司";
        QTest::newRow("edit cleared") << "LabeledEdit_Contact"
                                      << ""
                                      << "";
        QTest::newRow("hidden edit") << "Edit_ID"
                                     << "17"
                                     << "17";
        QTest::newRow("disabled edit") << "LabeledEdit_EditTime"
                                       << "2024-01-02 03:04:05"
                                       << "2024-01-02 03:04:05";
        QTest::newRow("combo, an item") << "ComboBox_type"
                                        << "已成交"
                                        << "已成交";
        // The text is not in the list: it must be kept as it is, and controlTexts() checks that it
        // was not added as a new item.
        QTest::newRow("combo, not an item") << "ComboBox_type"
                                            << "待定"
                                            << "待定";
        QTest::newRow("combo cleared") << "ComboBox_Level"
                                       << ""
                                       << "";
        // The memo keeps its lines apart with a line feed only, so this row passes only if the
        // carriage return is put back on reading and does not turn into an extra line on writing.
        QTest::newRow("memo, lines") << "Memo_BeiZhu"
                                     << "第一行\r\n第二行"
                                     << "第一行\r\n第二行";
        // A break at the very end makes an empty last line, which must not be trimmed away.
        QTest::newRow("memo, trailing line break") << "Memo_BeiZhu"
                                                   << "a\r\n"
                                                   << "a\r\n";
        QTest::newRow("memo cleared") << "Memo_BeiZhu"
                                      << ""
                                      << "";
    }

    void controlTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, read);
        QWidget* widget = control(name);
        auto* combo = qobject_cast<QComboBox*>(widget);
        // Copied before the text is set, so that the last comparison shows the list is unchanged.
        // It stays empty for controls that are not drop-down boxes.
        const QStringList items = combo ? itemTexts(combo) : QStringList();
        form->setControlText(widget, text);
        QCOMPARE(form->controlText(widget), read);
        if (combo) QCOMPARE(itemTexts(combo), items);
    }

    void memoLinesAreJoinedByCarriageReturnAndLineFeed() {
        // Sets the text on the memo directly, past setControlText(), so only the reading side is
        // tested: each line feed in the memo must come back as a carriage return and a line feed.
        form->control<QPlainTextEdit>("Memo_BeiZhu")->setPlainText(QStringLiteral("一\n二\n三"));
        QCOMPARE(form->controlText(form->control<QPlainTextEdit>("Memo_BeiZhu")),
                 QStringLiteral("一\r\n二\r\n三"));
    }

    // The first line appended to an empty memo leaves no blank line before it, and a list adds one
    // line for each entry. The text is read from the widget itself, so its lines are parted by a
    // line feed alone.
    void reportLines() {
        form->reportTab().appendLine(QStringLiteral("第一行"));
        form->reportTab().appendLines({QStringLiteral("二"), QStringLiteral("三")});
        QCOMPARE(form->control<QPlainTextEdit>("Memo1")->toPlainText(),
                 QStringLiteral("第一行\n二\n三"));
        form->reportTab().clear();
        QCOMPARE(form->control<QPlainTextEdit>("Memo1")->toPlainText(), QString());
    }

    void typedTextIsAValueNotANewItem() {
        showForm();
        QComboBox* combo = form->control<QComboBox>("ComboBox_industry");
        combo->setFocus();
        // The box starts with its prompt 行业类别 in the edit field. With that selected, the first key
        // replaces it; otherwise the letters would be typed into it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, "abc");
        // Return is the moment when an editable box with Qt's usual insert policy would add the
        // typed text as an item. The count must stay at the 5 items of the list.
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral("abc"));
        QCOMPARE(combo->count(), 5);
    }

    // The last column is the number of clicks that one press of Enter must cause: 1 when the
    // search button is the default one, 0 when there is no default, whichever box has the focus.
    void enterRule_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<int>("searchClicks");
        QTest::newRow("edit, no default button") << "LabeledEdit_name" << false << 0;
        QTest::newRow("edit") << "LabeledEdit_name" << true << 1;
        QTest::newRow("other edit") << "LabeledEdit_linkman" << true << 1;
        QTest::newRow("drop-down box") << "ComboBox_type" << true << 1;
        QTest::newRow("drop-down box, no default button") << "ComboBox_Level" << false << 0;
        QTest::newRow("search box") << "ComboBox_SearchKey" << true << 1;
    }

    void enterRule() {
        QFETCH(QString, focus);
        QFETCH(bool, withDefault);
        QFETCH(int, searchClicks);
        showForm();
        if (withDefault) form->makeDefaultButton(form->control<QPushButton>("Button_Search"));
        // The window's own record and the button's flag are both checked, before any key is
        // pressed, so that a wrong starting point is not taken for a wrong Enter rule.
        QCOMPARE(form->defaultButton(),
                 withDefault ? form->control<QPushButton>("Button_Search") : nullptr);
        QCOMPARE(form->control<QPushButton>("Button_Search")->isDefault(), withDefault);
        QSignalSpy clicked(form->control<QPushButton>("Button_Search"), &QPushButton::clicked);
        QWidget* widget = control(focus);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        QCOMPARE(clicked.size(), searchClicks);
        // The Enter key of the number pad is a different key code and must act like Return. The
        // spy is not emptied in between, so the total doubles: 1 becomes 2, and 0 stays 0.
        QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.size(), 2 * searchClicks);
    }

    // The memo is the exception to the Enter rule: it uses the key itself even though a default
    // button is set, so the spy must stay empty and the text must have a second line.
    void enterInTheMemoStartsANewLine() {
        showForm();
        form->makeDefaultButton(form->control<QPushButton>("Button_Search"));
        QSignalSpy clicked(form->control<QPushButton>("Button_Search"), &QPushButton::clicked);
        form->control<QPlainTextEdit>("Memo_BeiZhu")->setFocus();
        QTest::keyClicks(form->control<QPlainTextEdit>("Memo_BeiZhu"), "ab");
        QTest::keyClick(form->control<QPlainTextEdit>("Memo_BeiZhu"), Qt::Key_Return);
        QTest::keyClicks(form->control<QPlainTextEdit>("Memo_BeiZhu"), "c");
        QCOMPARE(clicked.size(), 0);
        QCOMPARE(form->controlText(form->control<QPlainTextEdit>("Memo_BeiZhu")),
                 QStringLiteral("ab\r\nc"));
    }

    void enterOnAFocusedButtonClicksIt_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::newRow("no default button") << false;
        QTest::newRow("with default button") << true;
    }

    // The button with the focus wins over the default one: Enter clicks refresh once and search
    // not at all, with or without a default button.
    void enterOnAFocusedButtonClicksIt() {
        QFETCH(bool, withDefault);
        showForm();
        if (withDefault) form->makeDefaultButton(form->control<QPushButton>("Button_Search"));
        QSignalSpy search(form->control<QPushButton>("Button_Search"), &QPushButton::clicked);
        QSignalSpy refresh(form->control<QPushButton>("Button_Refresh"), &QPushButton::clicked);
        form->control<QPushButton>("Button_Refresh")->setFocus();
        QTest::keyClick(form->control<QPushButton>("Button_Refresh"), Qt::Key_Return);
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(search.size(), 0);
    }

    void siteHostOnTheAboutTab() {
        form->setLinks(QStringLiteral("www.example.com"), QStringLiteral("tencent://chat"));
        QCOMPARE(form->siteHost(), QStringLiteral("www.example.com"));
        QCOMPARE(form->contactLink(), QStringLiteral("tencent://chat"));
        // The label is empty in a new window, so this text can only have come from setLinks().
        QCOMPARE(form->control<QLabel>("Label7")->text(), QStringLiteral("www.example.com"));
        QCOMPARE(form->control<QLabel>("Label7")->pos(), QPoint(352, 205));
        // The width must be at least what the label asks for with its new text, or the host would
        // be cut off.
        QVERIFY(form->control<QLabel>("Label7")->width() >=
                form->control<QLabel>("Label7")->sizeHint().width());
    }

    void hiddenMainFormIsNeverShown() {
        QVERIFY(!form->mainFormHidden());
        // The call returns to its caller, so the state can be checked right after it. The method
        // is not public in MainWindow; Form makes it reachable.
        form->hideMainFormAndTerminate();
        QVERIFY(form->mainFormHidden());
        QVERIFY(!form->isVisible());
    }

    // The dialog's filter text alternates label and patterns between bars, with semicolons between
    // patterns. 表格|*.xls;*.xlsx becomes 表格 (*.xls *.xlsx), the form Qt's file dialogs take. An
    // empty text gives an empty list, not a list with one empty entry.
    void saveDialogFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("one entry") << "xls|*.xls" << QStringList{"xls (*.xls)"};
        QTest::newRow("two entries, several patterns")
            << "表格|*.xls;*.xlsx|全部|*.*" << QStringList{"表格 (*.xls *.xlsx)", "全部 (*.*)"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void saveDialogFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(SaveDialog::nameFilters(filter), nameFilters);
    }

    // An optional without a value stands for a cancelled dialog. The default extension is added
    // only to a name that has none: /tmp/客户 becomes /tmp/客户.xls, while /tmp/客户.txt is kept. After
    // a cancel the name set beforehand must still be there.
    void saveDialog_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("chosen") << std::optional<QString>("/tmp/客户.xls") << true
                                << "/tmp/客户.xls";
        QTest::newRow("default extension added")
            << std::optional<QString>("/tmp/客户") << true << "/tmp/客户.xls";
        QTest::newRow("other extension kept")
            << std::optional<QString>("/tmp/客户.txt") << true << "/tmp/客户.txt";
        QTest::newRow("cancelled") << std::optional<QString>() << false << "导出数据";
    }

    void saveDialog() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, fileName);
        SaveDialog* dialog = form->control<SaveDialog>("SaveDialog1");
        dialog->setDefaultExt(QStringLiteral("xls"));
        dialog->setFileName(QStringLiteral("导出数据"));
        // The answer is queued before execute(), which takes it from the script in place of a
        // user's choice. If it were not used, cleanup() would fail on the unused count.
        ModalScript::queueSaveFile(answer);
        QCOMPARE(dialog->execute(form.get()), accepted);
        QCOMPARE(dialog->fileName(), fileName);
        // The record holds the name and the default extension as they were offered, joined by a
        // bar, and not the name that was chosen.
        QCOMPARE(ModalScript::saveDialogs(), QStringList{QStringLiteral("导出数据|xls")});
    }

    void styleResourceAppliesTheLook() {
        // Qt only logs a style sheet it cannot parse and goes on without it. This turns such a
        // message into a failure, and it has to be set before the style is applied.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("parse|stylesheet|style sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
        QVERIFY(trySetStyle(*qApp, QString::fromUtf16(kApplicationStyle)));
        QVERIFY(QFile::exists(QStringLiteral(":/styles/Sapphire Kamri.qss")));
        QVERIFY(!qApp->styleSheet().isEmpty());
        // No message box may have come up, since that is how a missing style is reported.
        QVERIFY(ModalScript::boxes().isEmpty());
        // Alt alone reaches the menu bar: the menus need no accelerators.
        QVERIFY(qApp->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation));

        showForm();
        // The buttons are drawn in deep blue with white captions.
        const QImage button = form->control<QPushButton>("Button_Search")->grab().toImage();
        // Taken 4 pixels from the left edge at half height, inside the border and away from the
        // white caption in the middle, so that the face's own colour is measured.
        const QColor face = button.pixelColor(4, button.height() / 2);
        // The limits leave room for shading: blue must exceed red by more than 60, and the
        // lightness must lie in the darker half of 0 to 255. Red 20 with blue 110 would pass.
        QVERIFY2(face.blue() > face.red() + 60, qPrintable(face.name()));
        QVERIFY(face.lightness() < 128);
        // Edit boxes stay white: dark text keeps its contrast.
        const QImage edit = form->control<QLineEdit>("LabeledEdit_name")->grab().toImage();
        // The middle of the box shows plain background, because this edit box is empty in a new
        // window.
        QCOMPARE(edit.pixelColor(edit.width() / 2, edit.height() / 2), QColor(Qt::white));
    }

    void missingStyleIsReportedAndTheStartGoesOn() {
        // The box waits for a button, so its answer must be queued before the call that opens it.
        ModalScript::queueButton(QMessageBox::Close);
        QVERIFY(!trySetStyle(*qApp, QStringLiteral("Carbon")));
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().constFirst();
        QCOMPARE(box.text, QStringLiteral("Style 'Carbon' not found"));
        QCOMPARE(box.caption, QStringLiteral("Corvane"));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        // After the failure no style sheet may be left set, so the application goes on with the
        // plain look.
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void qtTextsInChinese() {
        QVERIFY(installChineseTranslations(*qApp));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("关闭"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // Translators act on the whole application, so they are removed before the next test. They
        // are found as children of the application object. The list is a copy, so deleting them
        // inside the loop does not upset it.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        // With no translator left, the source text comes back, which proves that the Chinese texts
        // do not leak into later tests.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("Close"));
    }
};

// The application object is made first and destroyed last, since widgets can exist only while it
// does. cleanup() has already destroyed the last window when qExec() returns.
int main(int argc, char** argv) {
    CorvaneApplication app(argc, argv);
    // The missing style test expects this title as the caption of its message box.
    setApplicationTitle(QStringLiteral("Corvane"));
    TestLayout test;
    // The result is 0 when everything passed and otherwise tells of failures, so as exit code it
    // lets a test runner see them.
    return QTest::qExec(&test, argc, argv);
}

#include "test_layout.moc"
