// What the owner meets every day in the window: texts shown from their start,
// editing that only ever hits the loaded customer, a status bar that follows
// every command, the grid's keys and wheel, and the prompt's grey line.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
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

    void f5RefreshesAndCtrlFGoesToTheSearchBox() {
        Window w;
        w.click(w.form->control<QPushButton>("Button_Refresh"));
        w.insert(customer(QStringLiteral("新来的")));
        QTest::keyClick(w.form.get(), Qt::Key_F5);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
        QCOMPARE(w.shownNames(), QStringList{"新来的"});

        QTest::keyClick(w.form.get(), Qt::Key_F, Qt::ControlModifier);
        auto* search = w.form->control<QComboBox>("ComboBox_SearchKey");
        QVERIFY(search->hasFocus() || search->lineEdit()->hasFocus());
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
