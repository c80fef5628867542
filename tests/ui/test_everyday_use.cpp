// What the owner meets every day in the window: texts shown from their start,
// editing that only ever hits the loaded customer, a status bar that follows
// every command, the grid's keys and wheel, and the prompt's grey line.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "Dialogs.h"
#include "PromptDialog.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "ShownWindow.h"
#include "Style.h"

using namespace corvane;
using test::customer;
using test::Window;

namespace {

// True when the two images have the same pixels in the rectangle.
bool samePixels(const QImage& a, const QImage& b, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

QMenu* gridMenu(const Window& w) { return w.form->control<QMenu>("PopupMenu1"); }

void closeMenus() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) menu->close();
}

}  // namespace

class TestEverydayUse : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // A loaded company name longer than its box is painted from its first
    // character: the box's left part looks exactly like a box holding only
    // the name's first characters.
    void boxesShowTheirTextFromItsStart() {
        Window w;
        QStringList longOne = customer(QStringLiteral("广州天河明珠贸易有限公司第二分公司"));
        longOne[1] = QStringLiteral("欧阳明珠（广州分公司采购部经理）");
        w.insert(longOne);
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 3);

        for (const char* name : {"LabeledEdit_name", "LabeledEdit_linkman"}) {
            auto* box = w.form->control<QLineEdit>(name);
            const QString text = box->text();
            const QString start = text.left(3);
            QVERIFY2(box->fontMetrics().horizontalAdvance(text) > box->width(),
                     qPrintable(text + QString::number(box->width())));
            box->clearFocus();
            const QImage shown = box->grab().toImage();
            box->setText(start);
            box->setCursorPosition(0);
            const QImage reference = box->grab().toImage();
            const int startWidth = box->fontMetrics().horizontalAdvance(start);
            QVERIFY2(samePixels(shown, reference, QRect(0, 0, startWidth, shown.height())), name);
        }
    }

    // After 添加 the new customer is the loaded one: 编辑 fixes a typo in it and
    // leaves the customer loaded before untouched.
    void addThenEditChangesTheNewCustomer() {
        Window w;
        w.insert(customer(QStringLiteral("老客户")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 1);
        const QStringList oldBefore = w.row("1");

        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("新客户错字"));
        w.click(w.form->control<QPushButton>("Button1"));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("Edit_ID")), QStringLiteral("2"));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_EditTime")),
                 w.row("2")[9]);

        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("新客户"));
        w.click(w.form->control<QPushButton>("Button2"));
        QCOMPARE(w.row("1"), oldBefore);
        QCOMPARE(w.row("2")[1], QStringLiteral("新客户"));
        QCOMPARE(w.count(), 2);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // A record deleted after it was loaded: 编辑 changes nothing and says why.
    void editOfADeletedCustomerSaysSo() {
        Window w;
        w.insert(customer(QStringLiteral("甲")));
        w.insert(customer(QStringLiteral("乙")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.clickCell(0, 1);  // 乙 loaded
        w.form->customerConnection().execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号=2"));
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("改了"));
        const QStringList before = w.row("1");
        w.click(w.form->control<QPushButton>("Button2"));
        QCOMPARE(w.row("1"), before);
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("请先在列表中点击要编辑的客户"));
    }

    // Panel 0 counts what the grid lists and panel 1 names the listing, after
    // every listing and every change.
    void statusBarFollowsEveryCommand() {
        Window w;
        w.insert(customer(QStringLiteral("甲"), QStringLiteral("跟进中")));
        w.insert(customer(QStringLiteral("乙"), QStringLiteral("已成交")));
        w.insert(customer(QStringLiteral("丙"), QStringLiteral("未成交")));
        const auto expect = [&](const QString& count, const QString& listing) {
            QCOMPARE(w.form->panelText(0), count);
            QCOMPARE(w.form->panelText(1), listing);
            QCOMPARE(QStringLiteral("共%1").arg(w.form->customerList()->recordCount()), count);
        };
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        expect(QStringLiteral("共3"), QStringLiteral("全部客户"));
        w.form->control<QAction>("N17")->trigger();
        expect(QStringLiteral("共1"), QStringLiteral("跟进中"));
        w.form->control<QAction>("N18")->trigger();
        expect(QStringLiteral("共1"), QStringLiteral("未成交"));
        w.form->control<QAction>("N19")->trigger();
        expect(QStringLiteral("共1"), QStringLiteral("已成交"));
        w.form->control<QComboBox>("ComboBox_SearchKey")->setEditText(QStringLiteral("甲"));
        w.click(w.form->control<QPushButton>("Button_Search"));
        expect(QStringLiteral("共1"), QStringLiteral("查询: 甲"));

        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("丁"));
        w.form->setControlText(w.form->control<QComboBox>("ComboBox_type"),
                               QStringLiteral("已成交"));
        w.click(w.form->control<QPushButton>("Button1"));
        expect(QStringLiteral("共4"), QStringLiteral("全部客户"));
        w.form->customerList()->setRecNo(0);
        w.form->control<QAction>("N4")->trigger();
        // A deletion says instead where the records went.
        expect(QStringLiteral("共3"), QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复"));
        ModalScript::queueButton(QMessageBox::Ok);
        w.form->control<QAction>("N14")->trigger();
        expect(QStringLiteral("共0"), QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复"));
    }

    void enterOrSpaceOnTheGridLoadsTheCurrentRow_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterOrSpaceOnTheGridLoadsTheCurrentRow() {
        QFETCH(int, key);
        Window w;
        for (const char* n : {"一", "二", "三"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_name")), QString());
        QTest::keyClick(grid, Qt::Key(key));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("LabeledEdit_name")),
                 QStringLiteral("二"));
        QCOMPARE(w.form->controlText(w.form->control<QLineEdit>("Edit_ID")), QStringLiteral("2"));
    }

    void menuKeysAndTheTitleRowOpenTheGridMenu_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift-f10";
        QTest::newRow("right click on the titles") << "titles";
    }

    void menuKeysAndTheTitleRowOpenTheGridMenu() {
        QFETCH(QString, how);
        Window w;
        w.insert(customer(QStringLiteral("一")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        grid->setFocus();
        QVERIFY(!gridMenu(w)->isVisible());
        if (how == "menu") {
            QTest::keyClick(grid, Qt::Key_Menu);
        } else if (how == "shift-f10") {
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QHeaderView* titles = grid->horizontalHeader();
            const QPoint at(titles->sectionViewportPosition(1) + 5, titles->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, titles->mapToGlobal(at));
            QApplication::sendEvent(titles->viewport(), &event);
        }
        QTRY_VERIFY(gridMenu(w)->isVisible());
        closeMenus();
    }

    // One notch of the wheel moves the current row by one, as an arrow key.
    void wheelMovesTheCurrentRow() {
        Window w;
        for (const char* n : {"一", "二", "三", "四"}) w.insert(customer(n));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        QCOMPARE(w.form->customerList()->recNo(), 0);
        const QPoint at = grid->viewport()->rect().center();
        const auto turn = [&](int angle) {
            QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
        };
        turn(-120);
        QCOMPARE(w.form->customerList()->recNo(), 1);
        turn(-240);
        QCOMPARE(w.form->customerList()->recNo(), 3);
        turn(-120);  // stays on the last row
        QCOMPARE(w.form->customerList()->recNo(), 3);
        turn(60);  // half a notch: nothing yet
        QCOMPARE(w.form->customerList()->recNo(), 3);
        turn(60);
        QCOMPARE(w.form->customerList()->recNo(), 2);
        QCOMPARE(grid->currentIndex().row(), 2);
    }

    // F5 lists again; Ctrl+F goes to the filter box, which finds any part of
    // any field, where 查询 (matching whole fields) would find nothing.
    void f5RefreshesAndCtrlFGoesToTheFilterBox() {
        Window w;
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.insert(customer(QStringLiteral("杭州西湖茶庄")));
        QTest::keyClick(w.form.get(), Qt::Key_F5);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
        QCOMPARE(w.shownNames(), QStringList{"杭州西湖茶庄"});
        QStringList inRemarks = customer(QStringLiteral("宁波港贸易"));
        inRemarks[10] = QStringLiteral("仓库在杭州萧山");
        w.insert(inRemarks);
        w.insert(customer(QStringLiteral("宁波北仑五金")));
        QTest::keyClick(w.form.get(), Qt::Key_F5);

        auto* filter = w.form->control<QLineEdit>("FilterBox");
        w.form->control<QLineEdit>("LabeledEdit_name")->setFocus();
        QTest::keyClick(w.form.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(filter->hasFocus());
        Window::commit(QApplication::focusWidget(), QStringLiteral("杭州"));
        QCOMPARE(filter->text(), QStringLiteral("杭州"));
        QTRY_COMPARE(w.shownNames(), QStringList({"宁波港贸易", "杭州西湖茶庄"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
        auto* search = w.form->control<QComboBox>("ComboBox_SearchKey");
        QVERIFY(search->currentText().isEmpty());
    }

    // The Delete key on a grid row does what 删除选中信息 does: the current
    // row's record goes into the recycle bin, and the status bar says so.
    // Without a row it does nothing.
    void deleteKeyDeletesTheCurrentRow() {
        Window w;
        for (const char* n : {"一", "二", "三"}) w.insert(customer(n));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete);  // list not open: nothing
        QCOMPARE(w.count(), 3);
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(w.shownNames(), QStringList({"三", "一"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
        QCOMPARE(w.form->panelText(1), QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复"));
        QCOMPARE(w.form->customerConnection()
                     .execSQLScalar(QStringLiteral("SELECT 客户名称 FROM MyTable_RecycleBin"))
                     .value_or(QString()),
                 QStringLiteral("二"));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // Records put back from the recycle bin, one or all (Ctrl+A), are in the
    // grid and in the count text the moment the bin has put them back; so
    // are records imported.
    void countFollowsTheBinAndAnImport() {
        Window w;
        for (int i = 1; i <= 40; ++i) w.insert(customer(QStringLiteral("客户%1").arg(i)));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        ModalScript::queueButton(QMessageBox::Ok);
        w.form->control<QAction>("N14")->trigger();
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        auto* countPanel = w.form->control<QLabel>("StatusBar1Panel0");

        const auto restore = [&](bool all) {
            ModalScript::queueDialog([all](QDialog& dialog) {
                auto* view = dialog.findChild<QTableView*>(QStringLiteral("recycleBinView"));
                if (all) {
                    view->setFocus();
                    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
                } else {
                    view->selectRow(0);
                }
                dialog.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
                return int(QDialog::Rejected);
            });
            w.form->control<QAction>("recycleBinAction")->trigger();
        };
        restore(false);
        QCOMPARE(countPanel->text(), QStringLiteral("共1"));
        QCOMPARE(grid->model()->rowCount(), 1);
        restore(true);
        QCOMPARE(countPanel->text(), QStringLiteral("共40"));
        QCOMPARE(grid->model()->rowCount(), 40);
        QCOMPARE(w.count(), 40);

        // And after an import.
        const QString sheet = w.dir.file(QStringLiteral("客户.csv"));
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("客户名称,联系方式\n新客户一,13800000001\n新客户二,13800000002\n");
        file.close();
        ModalScript::queueOpenFile(sheet);
        ModalScript::queueDialog([](QDialog&) { return int(QDialog::Accepted); });
        w.form->control<QAction>("ImportAction")->trigger();
        QCOMPARE(w.count(), 42);
        QCOMPARE(countPanel->text(), QStringLiteral("共42"));
        QCOMPARE(grid->model()->rowCount(), 42);
    }

    // After 刷新 the boxes show their captions, and 添加 stores "客户类型" as
    // the 类型: status panel 1 says, whole and readable, that only 全部客户
    // lists this customer. A status the listings know puts back what the
    // panel said before.
    void unlistedTypeIsToldInTheStatusBar() {
        Window w;
        w.insert(customer(QStringLiteral("老客户")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("新客户"));
        w.click(w.form->control<QPushButton>("Button1"));
        QCOMPARE(w.row("2")[6], QStringLiteral("客户类型"));
        const QString hint =
            QStringLiteral("类型“客户类型”不是 跟进中、未成交 或 已成交：此客户只在全部客户中列出");
        auto* panel = w.form->control<QLabel>("StatusBar1Panel1");
        QCOMPARE(panel->text(), hint);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));

        // Shown whole: the text fits the panel, the panel fits the window, and
        // the text's last characters are painted.
        const int advance = panel->fontMetrics().horizontalAdvance(hint);
        QVERIFY2(
            advance <= panel->contentsRect().width(),
            qPrintable(QStringLiteral("%1 > %2").arg(advance).arg(panel->contentsRect().width())));
        QVERIFY(w.form->rect().contains(
            QRect(panel->mapTo(w.form.get(), QPoint(0, 0)), panel->size())));
        const QImage painted = panel->grab().toImage();
        const int textLeft = panel->contentsRect().left() + panel->margin();
        int dark = 0;
        for (int x = textLeft + advance - 20; x < textLeft + advance; ++x)
            for (int y = 0; y < painted.height(); ++y)
                if (qGray(painted.pixel(x, y)) < 110) ++dark;
        QVERIFY2(dark > 10, "the end of the hint is not painted");

        // 编辑 with a status of the owner's own: the hint names it.
        w.form->setControlText(w.form->control<QComboBox>("ComboBox_type"),
                               QStringLiteral("意向客户"));
        w.click(w.form->control<QPushButton>("Button2"));
        QCOMPARE(panel->text(), QStringLiteral("类型“意向客户”不是 跟进中、未成交 或 "
                                               "已成交：此客户只在全部客户中列出"));
        // 跟进中: the panel names the listing again.
        w.form->setControlText(w.form->control<QComboBox>("ComboBox_type"),
                               QStringLiteral("跟进中"));
        w.click(w.form->control<QPushButton>("Button2"));
        QCOMPARE(panel->text(), QStringLiteral("全部客户"));
        QCOMPARE(w.row("2")[6], QStringLiteral("跟进中"));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // The window fits the screen's free area, and at its minimum size no
    // control covers another or leaves its frame.
    void windowFitsTheScreenAndItsMinimumOverlapsNothing() {
        Window w;
        const QRect area = w.form->screen()->availableGeometry();
        QVERIFY2(area.contains(w.form->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(w.form->frameGeometry().x())
                                .arg(w.form->frameGeometry().y())
                                .arg(w.form->frameGeometry().width())
                                .arg(w.form->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        w.form->resize(w.form->minimumSize());
        QTRY_COMPARE(w.form->size(), w.form->minimumSize());
        for (const char* frameName : {"GroupBox1", "GroupBox6", "GroupBox2"}) {
            const QWidget* frame = w.form->control<QWidget>(frameName);
            QList<const QWidget*> controls;
            for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible()) controls << child;
            for (const QWidget* a : controls) {
                QVERIFY2(frame->rect().contains(a->geometry()), qPrintable(a->objectName()));
                for (const QWidget* b : controls)
                    if (a != b &&
                        !(a->objectName().endsWith("Label") || b->objectName().endsWith("Label")))
                        QVERIFY2(!a->geometry().intersects(b->geometry()),
                                 qPrintable(a->objectName() + " / " + b->objectName()));
            }
        }
        // The frames themselves are stacked, not overlapping, and all visible.
        const QWidget* page = w.form->control<QWidget>("TabSheet1");
        QVERIFY(page->rect().contains(w.form->control<QWidget>("GroupBox2")->geometry()));
        QVERIFY(w.form->control<QTableView>("DBGrid1")->height() > 40);
        QVERIFY(w.form->control<QWidget>("StatusBar1")->isVisible());
    }

    // Rows are as high as the font needs, and columns as wide as their texts:
    // never narrower than their title nor wider than a third of the grid;
    // wider when the window is wider.
    void gridRowsAndColumnsFollowTheirTexts() {
        Window w;
        QStringList longOne = customer(QStringLiteral("广州天河明珠贸易有限公司第二分公司"));
        longOne[10] = QString(200, QChar(u'备'));
        w.insert(longOne);
        w.insert(customer(QStringLiteral("甲")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        const int fontHeight = grid->fontMetrics().height();
        QVERIFY(grid->rowHeight(0) >= fontHeight);
        QVERIFY(grid->rowHeight(0) <= fontHeight + 8);

        const auto column = [&](const QString& title) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
            return -1;
        };
        const int name = column(QStringLiteral("客户名称"));
        const int remark = column(QStringLiteral("备注"));
        const int id = column(QStringLiteral("序号"));
        const QFontMetrics metrics = grid->fontMetrics();
        QVERIFY(grid->columnWidth(name) >=
                metrics.horizontalAdvance(QStringLiteral("广州天河明珠贸易有限公司第二分公司")));
        QVERIFY(grid->columnWidth(remark) <= grid->viewport()->width() / 3 + 1);
        QVERIFY(grid->columnWidth(id) >= metrics.horizontalAdvance(QStringLiteral("序号")));

        // The long remark takes a third of the grid, whatever its width.
        const int before = grid->columnWidth(remark);
        w.form->resize(w.form->width() - 150, w.form->height());
        QTRY_VERIFY(grid->columnWidth(remark) < before);
        const int narrow = grid->columnWidth(remark);
        w.form->resize(w.form->width() + 150, w.form->height());
        QTRY_VERIFY(grid->columnWidth(remark) > narrow);
    }

    // Short texts in a wide grid: the columns share the free width.
    void shortColumnsShareAWideGrid() {
        Window w;
        w.insert(customer(QStringLiteral("甲")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) total += grid->columnWidth(c);
        QVERIFY(total >= grid->viewport()->width() - grid->model()->columnCount());
        QVERIFY(total <= grid->viewport()->width());
    }

    // A column the user sized by hand keeps its width through listings and
    // comes back at the next start, as does the window's place.
    void userColumnWidthsAndWindowPlaceAreRemembered() {
        Window w;
        w.insert(customer(QStringLiteral("甲")));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        auto* grid = w.form->control<QTableView>("DBGrid1");
        // The user drags the right edge of the second title to 222 pixels.
        QHeaderView* titles = grid->horizontalHeader();
        const int edge = titles->sectionViewportPosition(1) + titles->sectionSize(1) - 1;
        const int y = titles->height() / 2;
        QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(titles->viewport(), QPoint(edge + (222 - titles->sectionSize(1)), y));
        QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {},
                            QPoint(edge + (222 - titles->sectionSize(1)), y));
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        QCOMPARE(grid->columnWidth(1), 222);
        const QRect area = w.form->screen()->availableGeometry();
        w.form->setGeometry(QRect(area.topLeft() + QPoint(4, 40), w.form->minimumSize()));
        const QRect place = w.form->geometry();
        w.form->close();
        w.form.reset();

        // The next start in the same folder.
        ModalScript::queuePrompt(Settings::read().initialAdminPassword);
        MainWindow again;
        again.startUp();
        QVERIFY(!again.mainFormHidden());
        QCOMPARE(again.geometry(), place);
        QCOMPARE(again.control<QTableView>("DBGrid1")->columnWidth(1), 222);
    }

    // The prompt's line is painted grey under the program's style sheet: no
    // pixel of it is as dark as the ordinary label text.
    void promptLineIsPaintedGrey() {
        QVERIFY(trySetStyle(*qApp, QString::fromUtf16(kApplicationStyle)));
        PromptDialog dialog(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), QString(),
                            QLatin1Char('*'));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage line = dialog.grab(dialog.promptLabel()->geometry()).toImage();
        int darkest = 255;
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x) darkest = qMin(darkest, qGray(line.pixel(x, y)));
        qApp->setStyleSheet(QString());
        // Ordinary label text (#0f2138) has a grey value of about 30.
        QVERIFY2(darkest > 90, qPrintable(QString::number(darkest)));
        QVERIFY(darkest < 230);  // something was drawn
    }
};

QTEST_MAIN(TestEverydayUse)
#include "test_everyday_use.moc"
