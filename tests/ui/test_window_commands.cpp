// The window's own commands, driven as a user drives them: clicks on the grid
// and the buttons, keys in the boxes, Chinese text committed by an input
// method, and the menu actions. Covered: loading a record from the grid,
// 刷新 and its reset of the editing panel, the search box's default button,
// 查询 and the status listings, the row navigation, the clock, 退出 and the two
// outside addresses.
#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

#include "CustomerChanges.h"
#include "CustomerListModel.h"
#include "Dialogs.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "ShownWindow.h"
#include "UiFixture.h"

using namespace corvane;
using test::customer;
using test::itemTexts;
using test::Window;

namespace {

// An unreadable file gives an empty array, not the hash of no data, so a caller can tell a failed
// read by checking for empty before it compares.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Most tests build a Window, put records in with w.insert and then act on the controls. Inserting
// goes past the form, so a new record appears only after the next refresh, search or status
// listing, and a test that skips this step works on a closed list. ModalScript records the message
// boxes and opened addresses, so an empty box list means the command reported nothing.
class TestWindowCommands : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // The user starts typing the customer's name as soon as the window shows.
    void focusStartsInTheCustomerName() {
        Window w;
        // Focus arrives through the event loop after the window is shown, so the check polls
        // instead of looking once.
        QTRY_COMPARE(QApplication::focusWidget(), w.form->control<QLineEdit>("LabeledEdit_name"));
    }

    // --- Loading a record from the grid ---

    void cellClickLoadsTheTwelveFieldsInOrder() {
        // The other customer goes in first, so the record under test has key 2 and, with the
        // newest on top, sits in row 0. The values are inserted in table order, which is not the
        // panel's order: the position is fourth in the insert but tenth in the panel.
        Window w;
        w.insert(customer("别的客户"));
        // Texts distinct per field; the drop-down boxes get texts that are
        // none of their items.
        w.insert({"华夏贸易有限公司", "陈静", "chen@huaxia.example", "采购经理", "展会", "暂缓",
                  "合资企业", "教育", "2023-04-05 06:07:08", "☆☆", "第一行\r\n第二行"});
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        // The items and the watcher are taken after the refresh, because the refresh itself writes
        // to the panel and its changes would be mixed with those of the click.
        const QList<QStringList> items = w.comboItems();
        const auto changed = w.watchTextChanges();

        w.clickCell(0, 0);
        QCOMPARE(w.panel(), (QStringList{"2", "华夏贸易有限公司", "陈静", "chen@huaxia.example",
                                         "展会", "暂缓", "合资企业", "教育", "第一行\r\n第二行",
                                         "采购经理", "2023-04-05 06:07:08", "☆☆"}));
        QStringList order;
        for (QWidget* control : w.loadedControls()) order << control->objectName();
        // A control may report more than one change during a load. Dropping the repeats keeps the
        // first report of each, which gives the order of loading.
        changed->removeDuplicates();
        QCOMPARE(*changed, order);
        // Loading a text that is not among the items must show it without adding it to the
        // drop-down list. The item lists stay equal, and findText gives -1 for the text that is
        // being shown.
        QCOMPARE(w.comboItems(), items);
        QCOMPARE(w.form->control<QComboBox>("ComboBox_type")->currentText(),
                 QStringLiteral("暂缓"));
        QCOMPARE(w.form->control<QComboBox>("ComboBox_type")->findText(QStringLiteral("暂缓")), -1);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // With three records the key in a row is 3 minus the row number: row 0 has key 3, row 1 key 2
    // and row 2 key 1. The columns vary because a click in any of them must load the whole record.
    void cellClickLoadsTheClickedRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        // Newest first: the rows are 三, 二, 一.
        QTest::newRow("first row, key column") << 0 << 0 << "3"
                                               << "三";
        QTest::newRow("last row, a middle column") << 2 << 5 << "1"
                                                   << "一";
        QTest::newRow("middle row, last column") << 1 << 11 << "2"
                                                 << "二";
    }

    void cellClickLoadsTheClickedRow() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, key);
        QFETCH(QString, name);
        Window w;
        for (const char* n : {"一", "二", "三"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(row, column);
        // The click has to move three things together: the list's current record, the panel's
        // contents and the grid's mark. A mismatch would let the user edit a record other than the
        // marked one.
        QCOMPARE(w.form->customerList()->recNo(), row);
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("Edit_ID")), key);
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_name")), name);
        QCOMPARE(w.markedRows(), QList<int>{row});
    }

    void clicksOnTheTitlesOrTheIndicatorLoadNothing() {
        Window w;
        for (const char* n : {"一", "二"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        const QStringList before = w.panel();
        QHeaderView* titles = w.form->control<QTableView>("DBGrid1")->horizontalHeader();
        // A header is a scroll area and takes mouse events on its viewport, so the click is sent
        // there. The point lies 5 pixels inside the second column's title, at half height.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
        QHeaderView* indicator = w.form->control<QTableView>("DBGrid1")->verticalHeader();
        QTest::mouseClick(
            indicator->viewport(), Qt::LeftButton, {},
            QPoint(indicator->width() / 2, indicator->sectionViewportPosition(1) + 5));
        // The panel was never loaded here, so a click that wrongly counted as a cell click would
        // show as a change in its texts.
        QCOMPARE(w.panel(), before);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void clickOnTheBlankRowOfAnEmptyListLoadsEmptyTexts() {
        Window w;
        QStringList kept = customer("留存客户", "跟进中");
        // Index 10 is the remark, the last of the eleven values. It is filled so that no control
        // is empty after loading, which the check for empty texts below relies on.
        kept[10] = QStringLiteral("备注");
        w.insert(kept);
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 3);  // loaded: every control holds a text
        QVERIFY(!w.panel().contains(QString()));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("Edit_ID")), QStringLiteral("1"));
        // The stored row is kept so that the end of the test can show it unchanged after the
        // button has been pressed with nothing loaded.
        const QStringList stored = w.row("1");

        // A search that matches nobody leaves the list open but empty. The count panel says 0
        // while the grid's model still has one row to click on.
        w.form->control<QComboBox>("ComboBox_SearchKey")->setEditText(QStringLiteral("nobody"));
        w.click(w.form->control<QPushButton>("Button_Search"));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));
        QCOMPARE(w.form->control<QTableView>("DBGrid1")->model()->rowCount(), 1);  // the blank row
        w.clickCell(0, 0);
        // All twelve texts are cleared, the record number included. Were the old number to stay, a
        // later edit would go to a customer who is no longer listed.
        QCOMPARE(w.panel(), QStringList(12, QString()));

        // Nothing is loaded, so 编辑 has no record to write to and says so.
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("改了"));
        w.click(w.form->control<QPushButton>("Button2"));
        // The unchanged row rules out an update, and the count of 1 rules out that a new record
        // was added instead.
        QCOMPARE(w.row("1"), stored);
        QCOMPARE(w.count(), 1);
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("请先在列表中点击要编辑的客户"));
    }

    void clickOnTheClosedListShowsTheErrorAndLoadsNothing() {
        Window w;
        w.insert(customer("未列出"));
        // The record exists, but nothing has listed it yet. A closed list gives the grid a single
        // cell, one column by one row, and that cell can still be clicked.
        QVERIFY(!w.form->customerList()->isOpen());
        QCOMPARE(w.form->control<QTableView>("DBGrid1")->model()->columnCount(), 1);
        QCOMPARE(w.form->control<QTableView>("DBGrid1")->model()->rowCount(), 1);
        const QStringList before = w.panel();

        w.clickCell(0, 0);
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().first();
        // The message names the key field. Since the panel is unchanged as well, the failure comes
        // before any control has been written.
        QCOMPARE(box.text, QStringLiteral("FDQuery1: Field '序号' not found."));
        QCOMPARE(box.caption, QStringLiteral("Corvane"));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(w.panel(), before);
        QVERIFY(!w.form->customerList()->isOpen());
    }

    // --- 刷新 ---

    void refreshListsAllAndResetsThePanel() {
        Window w;
        for (const char* n : {"一", "二", "三"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共3"));
        // Row 1 of three is the record with key 2. It is loaded first so that the refresh has a
        // record number and an edit time to clear.
        w.clickCell(1, 2);
        const QString loadedTime =
            w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_EditTime"));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("Edit_ID")), QStringLiteral("2"));
        // The user changes every box and types a search text.
        w.fill(
            {"甲", "乙", "丙", "总经理", "朋友介绍", "跟进中", "外资企业", "医院", "★★★", "备注"});
        // The search box is not part of the editing panel, so its text must survive the reset. It
        // is typed here and compared with "abc" at the end.
        w.form->control<QComboBox>("ComboBox_SearchKey")->setFocus();
        QTest::keyClicks(w.form->control<QComboBox>("ComboBox_SearchKey"), "abc");
        // The fourth record goes in behind the window's back, so the count rising from 3 to 4
        // proves that the refresh read the table again.
        w.insert(customer("四"));
        const QList<QStringList> items = w.comboItems();
        // The watcher starts after the boxes have been filled, so only the changes made by the
        // refresh are recorded.
        const auto changed = w.watchTextChanges();

        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共4"));
        QCOMPARE(w.shownNames(), (QStringList{"四", "三", "二", "一"}));
        // The loaded record goes too: 编辑 must not write the placeholder words
        // over customer 2.
        QVERIFY(!loadedTime.isEmpty());
        // The six drop-down boxes go back to the word that names them, while the number, the time,
        // the line edits and the remark become empty.
        QCOMPARE(w.panel(), (QStringList{"", "", "", "", "客户渠道", "客户类型", "企业类别",
                                         "行业类别", "", "职位", "", "客户级别"}));
        // The reset has its own order, different from that of loading: the number and the time go
        // first. Repeats are not removed here, so the comparison also shows that each of the
        // twelve controls changed exactly once.
        QCOMPARE(*changed,
                 (QStringList{"Edit_ID", "LabeledEdit_EditTime", "LabeledEdit_name",
                              "LabeledEdit_Contact", "ComboBox_Customerchannel", "ComboBox_type",
                              "ComboBox_enterprise", "ComboBox_industry", "Memo_BeiZhu",
                              "ComboBox_Position", "ComboBox_Level", "LabeledEdit_linkman"}));
        QCOMPARE(w.form->controlText(w.form->control<QComboBox>("ComboBox_SearchKey")),
                 QStringLiteral("abc"));
        QCOMPARE(w.comboItems(), items);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void refreshTwiceLeavesTheFirstRowCurrent() {
        Window w;
        for (const char* n : {"一", "二", "三"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        // The action moves to the last row, index 2, so that there is a position for the refresh
        // to give up. Refreshing twice shows that the second one, which starts from an open list,
        // ends on the first row too.
        w.form->control<QAction>("N3")->trigger();
        QCOMPARE(w.form->customerList()->recNo(), 2);
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(w.form->customerList()->recNo(), 0);
        QCOMPARE(w.form->control<QTableView>("DBGrid1")->currentIndex().row(), 0);
        QCOMPARE(w.markedRows(), QList<int>{0});
        QCOMPARE(w.form->panelText(0), QStringLiteral("共3"));
    }

    void failedRefreshLeavesThePanelUnreset() {
        Window w;
        w.insert(customer("一"));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 0);
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("改动中"));
        const QStringList before = w.panel();
        // Renaming the table makes the next listing fail on an otherwise working connection. The
        // panel may be reset only after the listing has succeeded, or a failed refresh would cost
        // the user the text being edited.
        w.form->customerConnection().execSQL(
            QStringLiteral("ALTER TABLE MyTable RENAME TO MyTable_Old"));

        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::Critical);
        QVERIFY2(ModalScript::boxes().first().text.contains(QStringLiteral("MyTable")),
                 qPrintable(ModalScript::boxes().first().text));
        QCOMPARE(w.panel(), before);
        // The count belongs to the last listing that worked, so it stays at 1 and is not cleared
        // by the failure.
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
    }

    // --- The default button of the search box ---

    void noDefaultButtonAtStart() {
        Window w;
        QCOMPARE(w.form->defaultButton(), nullptr);
        // Asking the buttons themselves also catches one that was made the default without the
        // form's defaultButton() knowing of it.
        for (QPushButton* button : w.form->findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // Enter in a box does nothing while there is none.
        QSignalSpy search(w.form->control<QPushButton>("Button_Search"), &QPushButton::clicked);
        // If 查询 were the default, Enter in this line edit would click it. The spy would count the
        // click and the list would be open afterwards.
        w.form->control<QLineEdit>("LabeledEdit_name")->setFocus();
        QTest::keyClick(w.form->control<QLineEdit>("LabeledEdit_name"), Qt::Key_Return);
        QCOMPARE(search.size(), 0);
        QVERIFY(!w.form->customerList()->isOpen());
    }

    // The keys travel as plain integers and are cast back in the test. Backspace and both Enter
    // keys count like letters here, because each of them delivers a character with its key press.
    void firstKeyInTheSearchBoxMakesTheDefaultButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier);
        QTest::newRow("digit") << int(Qt::Key_7) << int(Qt::NoModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    // The first key only makes 查询 the default button; the next Enter in the
    // search box searches, and from then on Enter in any box searches with the
    // search box's text; Enter in the remark is a new line.
    void firstKeyInTheSearchBoxMakesTheDefaultButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Window w;
        w.insert(customer("acme"));
        w.insert(customer("beta"));
        QSignalSpy search(w.form->control<QPushButton>("Button_Search"), &QPushButton::clicked);
        QComboBox* box = w.form->control<QComboBox>("ComboBox_SearchKey");
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.form->defaultButton(), w.form->control<QPushButton>("Button_Search"));
        QVERIFY(w.form->control<QPushButton>("Button_Search")->isDefault());
        // The press that assigns the role must not use it as well. In the two Enter rows a search
        // at this point would mean that the same key press had done both.
        QCOMPARE(search.size(), 0);
        QVERIFY(!w.form->customerList()->isOpen());

        // The first key may have left a character in the box. In the letter row, typing on without
        // clearing it would search for "aacme" and find nothing.
        box->setEditText(QString());
        QTest::keyClicks(box, "acme");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(search.size(), 1);
        QCOMPARE(w.shownNames(), QStringList{"acme"});
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));

        // A second "acme" makes the next search tell itself apart from the first: the count goes
        // from 1 to 2. The name box gets "beta", which is also a customer, so a search by the
        // wrong box would list that one instead.
        w.insert(customer("acme"));
        w.form->control<QLineEdit>("LabeledEdit_name")->setFocus();
        QTest::keyClicks(w.form->control<QLineEdit>("LabeledEdit_name"), "beta");
        QTest::keyClick(w.form->control<QLineEdit>("LabeledEdit_name"), Qt::Key_Return);
        QCOMPARE(search.size(), 2);
        QCOMPARE(w.shownNames(), (QStringList{"acme", "acme"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_name")),
                 QStringLiteral("beta"));

        // The multi-line edit keeps Enter for itself, so the spy stays at 2. controlText gives the
        // line break as carriage return and line feed, hence "x\r\ny".
        w.form->control<QPlainTextEdit>("Memo_BeiZhu")->setFocus();
        QTest::keyClicks(w.form->control<QPlainTextEdit>("Memo_BeiZhu"), "x");
        QTest::keyClick(w.form->control<QPlainTextEdit>("Memo_BeiZhu"), Qt::Key_Return);
        QTest::keyClicks(w.form->control<QPlainTextEdit>("Memo_BeiZhu"), "y");
        QCOMPARE(search.size(), 2);
        QCOMPARE(w.form->controlText(w.form->control<QPlainTextEdit>("Memo_BeiZhu")),
                 QStringLiteral("x\r\ny"));

        // Nothing takes the role away again.
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(w.form->defaultButton(), w.form->control<QPushButton>("Button_Search"));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // The texts are those X11 delivers with these keys.
    void keysWithoutACharacterMakeNoDefaultButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("left") << int(Qt::Key_Left) << QString();
        QTest::newRow("delete") << int(Qt::Key_Delete) << QStringLiteral("\x7f");
        QTest::newRow("tab") << int(Qt::Key_Tab) << QStringLiteral("\t");
        QTest::newRow("escape") << int(Qt::Key_Escape) << QStringLiteral("\x1b");
        QTest::newRow("shift") << int(Qt::Key_Shift) << QString();
        QTest::newRow("F5") << int(Qt::Key_F5) << QString();
    }

    void keysWithoutACharacterMakeNoDefaultButton() {
        QFETCH(int, key);
        QFETCH(QString, text);
        Window w;
        QComboBox* box = w.form->control<QComboBox>("ComboBox_SearchKey");
        box->setFocus();
        // The event is built by hand so that it carries exactly the text of the data row. It goes
        // to the inner line edit, which is the part of an editable combo box that receives the
        // keys.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box->lineEdit(), &press);
        QCOMPARE(w.form->defaultButton(), nullptr);
        QVERIFY(!w.form->control<QPushButton>("Button_Search")->isDefault());
    }

    // --- 查询 and the status listings ---

    void searchWithChineseText_data() {
        // The second row searches for a contact person and expects the customer's name, so it
        // passes only if the search looks at both fields.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a name") << "张三" << QStringList{"张三"};
        QTest::newRow("a contact person") << "王经理" << QStringList{"李四"};
        QTest::newRow("nobody") << "赵六" << QStringList{};
    }

    void searchWithChineseText() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Window w;
        w.insert(customer("张三"));
        QStringList other = customer("李四");
        // Index 1 is the contact person. The customer's name remains 李四, so a hit for 王经理 cannot
        // come from the name.
        other[1] = QStringLiteral("王经理");
        w.insert(other);
        QComboBox* box = w.form->control<QComboBox>("ComboBox_SearchKey");
        box->setFocus();
        // An input method commits its text without a key press for each character. The button must
        // become the default all the same, or Enter would do nothing after Chinese input.
        Window::commit(box, text);
        QCOMPARE(w.form->controlText(box), text);
        QCOMPARE(w.form->defaultButton(), w.form->control<QPushButton>("Button_Search"));

        w.click(w.form->control<QPushButton>("Button_Search"));
        QCOMPARE(w.shownNames(), names);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共%1").arg(names.size()));
        QCOMPARE(w.form->controlText(box), text);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void statusListingsFromThePopUpMenu_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("names");
        // The names come in the order they were inserted, oldest first, whereas a refresh puts the
        // newest first.
        QTest::newRow("列出所有:跟进中") << "N17" << QStringList{"甲", "丙"};
        QTest::newRow("列出所有:未成交") << "N18" << QStringList{"乙"};
        QTest::newRow("列出所有:已成交") << "N19" << QStringList{"丁", "戊", "己"};
    }

    void statusListingsFromThePopUpMenu() {
        QFETCH(QString, action);
        QFETCH(QStringList, names);
        Window w;
        // The three statuses have 2, 1 and 3 customers, so a listing of the wrong status also
        // fails on its count. The last customer's status belongs to none of the three and must
        // never appear.
        const char* const types[][2] = {{"甲", "跟进中"}, {"乙", "未成交"}, {"丙", "跟进中"},
                                        {"丁", "已成交"}, {"戊", "已成交"}, {"己", "已成交"},
                                        {"庚", "暂缓"}};
        for (const auto& t : types) w.insert(customer(t[0], t[1]));
        QAction* item = w.form->findChild<QAction*>(action);
        QVERIFY(item);
        // trigger() runs the action without opening any menu, so whether the user can reach it
        // there needs a check of its own.
        QVERIFY(w.form->control<QMenu>("PopupMenu1")->actions().contains(item));
        const QStringList before = w.panel();

        item->trigger();
        QCOMPARE(w.shownNames(), names);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共%1").arg(names.size()));
        QCOMPARE(w.form->customerList()->recNo(), 0);
        QCOMPARE(w.panel(), before);  // a listing loads nothing
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // --- 转到第一行, 转到下一行, 转到最后一行 ---

    void navigation_data() {
        // A start of -1 stands for an empty list without a current record. Moving past the end
        // stays where it is: from row 2 of 3 the next row is still 2, and with a single row every
        // action ends at 0.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("current");
        QTest::newRow("first row, 转到第一行") << 3 << 0 << "N1" << 0;
        QTest::newRow("first row, 转到下一行") << 3 << 0 << "N2" << 1;
        QTest::newRow("first row, 转到最后一行") << 3 << 0 << "N3" << 2;
        QTest::newRow("middle row, 转到下一行") << 3 << 1 << "N2" << 2;
        QTest::newRow("last row, 转到第一行") << 3 << 2 << "N1" << 0;
        QTest::newRow("last row, 转到下一行") << 3 << 2 << "N2" << 2;
        QTest::newRow("last row, 转到最后一行") << 3 << 2 << "N3" << 2;
        QTest::newRow("only row, 转到第一行") << 1 << 0 << "N1" << 0;
        QTest::newRow("only row, 转到下一行") << 1 << 0 << "N2" << 0;
        QTest::newRow("only row, 转到最后一行") << 1 << 0 << "N3" << 0;
        QTest::newRow("empty list, 转到第一行") << 0 << -1 << "N1" << -1;
        QTest::newRow("empty list, 转到下一行") << 0 << -1 << "N2" << -1;
        QTest::newRow("empty list, 转到最后一行") << 0 << -1 << "N3" << -1;
    }

    // The current row moves with the grid's mark; the editing panel keeps the
    // record loaded by the last click.
    void navigation() {
        QFETCH(int, rows);
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, current);
        Window w;
        for (int i = 1; i <= rows; ++i) w.insert(customer(QStringLiteral("客户%1").arg(i)));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        // For the empty list no cell is clicked, since a click on its blank row would write to the
        // panel. The current record is then already -1.
        if (start >= 0) w.clickCell(start, 1);
        QCOMPARE(w.form->customerList()->recNo(), start);
        const QStringList before = w.panel();

        QAction* item = w.form->findChild<QAction*>(action);
        QVERIFY(w.form->control<QMenu>("PopupMenu1")->actions().contains(item));
        item->trigger();
        QCOMPARE(w.form->customerList()->recNo(), current);
        // An empty list must show no mark, even though the grid still displays a blank row that
        // could carry one.
        QCOMPARE(w.markedRows(), current >= 0 ? QList<int>{current} : QList<int>{});
        if (current >= 0)
            QCOMPARE(w.form->control<QTableView>("DBGrid1")->currentIndex().row(), current);
        // Only a click loads a record. The panel can therefore show a different customer from the
        // marked one after a move, and that is the expected state.
        QCOMPARE(w.panel(), before);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共%1").arg(rows));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void navigationOnTheClosedListShowsTheError_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("转到第一行") << "N1";
        QTest::newRow("转到下一行") << "N2";
        QTest::newRow("转到最后一行") << "N3";
    }

    void navigationOnTheClosedListShowsTheError() {
        QFETCH(QString, action);
        Window w;
        w.insert(customer("未列出"));
        const QStringList before = w.panel();
        // The three actions fail with the same message, because each needs an open list before it
        // can move. The failure must not open the list as a side effect.
        w.form->findChild<QAction*>(action)->trigger();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().first();
        QCOMPARE(box.text,
                 QStringLiteral("FDQuery1: Cannot perform this operation on a closed dataset."));
        QCOMPARE(box.caption, QStringLiteral("Corvane"));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QVERIFY(!w.form->customerList()->isOpen());
        QCOMPARE(w.panel(), before);
        // No listing has run, so the count panel has no text at all, not even a count of 0.
        QCOMPARE(w.form->panelText(0), QString());
    }

    // --- The clock ---

    void clockShowsTheTimeOfTheLastTick() {
        const QDateTime created = QDateTime::currentDateTime();
        MainWindow form;
        // The form is never started in this test. The clock is empty after construction and is
        // filled by the first tick, so it does not depend on a database.
        QCOMPARE(form.panelText(2), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!form.panelText(2).isEmpty(), 15000);
        const QDateTime after = QDateTime::currentDateTime();
        const QString shown = form.panelText(2);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                     .match(shown)
                     .hasMatch(),
                 qPrintable(shown));
        const QDateTime tick = QDateTime::fromString(shown, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(tick.isValid());
        // The clock shows whole seconds, so the milliseconds are taken off the lower bound. A
        // window created at 10:00:00.700 may tick within the same second and show 10:00:00, which
        // would otherwise seem earlier than its creation.
        QVERIFY2(tick >= created.addMSecs(-created.time().msec()) && tick <= after,
                 qPrintable(shown));
        QCOMPARE(form.panelText(1), QString());

        // A tick run by hand writes the same clock.
        form.setPanelText(2, QString());
        const QDateTime before = QDateTime::currentDateTime();
        form.statusPanels().updateClock();
        const QDateTime handTick =
            QDateTime::fromString(form.panelText(2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(handTick >= before.addMSecs(-before.time().msec()));
        QVERIFY(handTick <= QDateTime::currentDateTime());
        QCOMPARE(form.panelText(1), QString());
    }

    // --- The update page and the chat link ---

    void updatePageAddress_data() {
        QTest::addColumn<QString>("siteHost");
        QTest::addColumn<QString>("address");
        QTest::newRow("host") << "www.example.com"
                              << "http://www.example.com/?v=Velmora1.0";
        QTest::newRow("host with port") << "crm.example.cn:8080"
                                        << "http://crm.example.cn:8080/?v=Velmora1.0";
    }

    void updatePageAddress() {
        QFETCH(QString, siteHost);
        QFETCH(QString, address);
        test::ScratchDir dir;
        {
            // QSettings writes its values out when it is destroyed. The inner block ends its life
            // before startUp, so the host is in the file by the time the form reads it.
            QSettings ini(Settings::iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("SiteHost"), siteHost);
        }
        MainWindow form;
        form.startUp();
        // The start in an empty folder reports the initial password in a box. Clearing it leaves
        // the final check with only what the menu action shows.
        ModalScript::boxes().clear();

        form.control<QAction>("N11")->trigger();
        QCOMPARE(ModalScript::openedUrls().size(), 1);
        const QUrl url = ModalScript::openedUrls().first();
        // The host goes into the address as configured, port included: "crm.example.cn:8080" is
        // followed directly by the path and the query.
        QCOMPARE(url.toString(), address);
        QVERIFY(url.toString().endsWith(QStringLiteral("/?v=") + QStringLiteral("Velmora") +
                                        QStringLiteral("1.0")));
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // The link may have a scheme other than http and may contain Chinese text, and neither may be
    // altered or refused on its way to the desktop.
    void chatLinkIsOpenedUnchanged_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("messenger") << "tencent://message/?uin=800012345&Site=Corvane&Menu=yes";
        QTest::newRow("web page") << "https://www.example.com/contact";
        QTest::newRow("chinese") << "tencent://message/?uin=800012345&Site=客服&Menu=yes";
    }

    void chatLinkIsOpenedUnchanged() {
        QFETCH(QString, link);
        test::ScratchDir dir;
        {
            QSettings ini(Settings::iniPath(), QSettings::IniFormat);
            // As with the host, the settings object must be gone before the form starts, or the
            // link might not yet be in the file.
            ini.setValue(QStringLiteral("ContactLink"), link);
        }
        MainWindow form;
        form.startUp();
        ModalScript::boxes().clear();

        form.control<QAction>("N20")->trigger();
        QCOMPARE(ModalScript::openedUrls().size(), 1);
        // toString() gives the readable form of an address, so the Chinese row compares as plain
        // characters and not as percent codes.
        QCOMPARE(ModalScript::openedUrls().first().toString(), link);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void aDesktopThatCannotOpenTheAddressesLeavesNoTrace() {
        Window w;
        // From here on opening an address reports failure. Both requests are still recorded, so
        // the count of 2 shows that the second was tried after the first had failed, and the empty
        // box list that neither failure was reported.
        ModalScript::setOpenUrlResult(false);
        const QStringList before = w.panel();
        const QString count = w.form->panelText(0);
        w.form->control<QAction>("N11")->trigger();
        w.form->control<QAction>("N20")->trigger();
        QCOMPARE(ModalScript::openedUrls().size(), 2);
        QVERIFY(ModalScript::boxes().isEmpty());
        QCOMPARE(w.panel(), before);
        // The count is compared with its earlier text and the middle panel with an empty one, so a
        // failure noted in the status bar would be caught too.
        QCOMPARE(w.form->panelText(0), count);
        QCOMPARE(w.form->panelText(1), QString());
        QVERIFY(w.form->isVisible());
    }

    // --- 退出 ---

    void exitClosesAtOnceAndWritesNothing() {
        Window w;
        w.insert(customer("一"));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 0);
        // An unsaved change in the panel is simply dropped.
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("未保存"));
        const QStringList stored = w.row("1");
        // The hash is taken after the last insert and the listing. Whatever differs later must
        // come from the exit itself.
        const QByteArray file = fileHash(w.dir.databaseFile());
        QVERIFY(!file.isEmpty());

        QVERIFY(w.form->control<QMenu>("N8")->actions().contains(w.form->control<QAction>("N12")));
        // With an unsaved change in the panel, the exit must neither ask nor save. A question
        // would be recorded as a box, and saving would alter the stored row.
        w.form->control<QAction>("N12")->trigger();
        QVERIFY(!w.form->isVisible());
        // No window is left open, so the program ends.
        for (const QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
        QVERIFY(ModalScript::boxes().isEmpty());
        // The row is read while the form still exists, and the file is hashed only after the form
        // has been destroyed, so writes made on closing the connections are covered as well.
        QCOMPARE(w.row("1"), stored);
        w.form.reset();  // the program ends: the connections close
        QCOMPARE(fileHash(w.dir.databaseFile()), file);
    }
};

// The application object has to exist before any widget is created, and it must outlive the test
// object. Declared first, it is destroyed last.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The title is set before the tests run, since the tests on the closed list expect the same
    // word as the caption of the error box.
    setApplicationTitle(QStringLiteral("Corvane"));
    TestWindowCommands test;
    // qExec returns 0 when everything passed and a nonzero value otherwise, so the exit code tells
    // the caller the result.
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_commands.moc"
