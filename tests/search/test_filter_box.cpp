// The filter box and the column sort in the window: keys typed (and Chinese
// committed by an input method) narrow the grid after the pause, the status
// bar says what is shown, Escape brings the listing back, a click on a
// column's title sorts, and a file without an index gets one at log-in.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "CustomerFilter.h"
#include "CustomerListModel.h"
#include "ModalScript.h"
#include "ScriptedTest.h"
#include "SearchIndex.h"
#include "SortKeyTable.h"
#include "UiFixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QLineEdit* filterBox(MainWindow& w) { return w.control<QLineEdit>(QStringLiteral("FilterBox")); }
QTableView* grid(MainWindow& w) { return w.control<QTableView>(QStringLiteral("DBGrid1")); }

// Clicks the middle of the title, away from the edges where a press would start resizing the
// column. The event goes to the header's viewport, whose coordinates sectionViewportPosition()
// uses, so a grid scrolled sideways is allowed for.
void clickTitle(MainWindow& w, int section) {
    QHeaderView* header = grid(w)->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The 客户名称 texts of the grid's rows, top to bottom.
QStringList shownNames(MainWindow& w) {
    const QAbstractItemModel* model = grid(w)->model();
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c) {
        // The column is found by its title, so the helper does not depend on the column order.
        // Without such a title the result is an empty list.
        if (model->headerData(c, Qt::Horizontal).toString() != QStringLiteral("客户名称")) continue;
        for (int r = 0; r < w.customerList()->recordCount(); ++r)
            names << model->index(r, c).data().toString();
    }
    return names;
}

// Five customers listed newest first, as after 刷新.
struct FilledWindow : StartedWindow {
    FilledWindow() {
        add(QStringLiteral("广州天河贸易"), QStringLiteral("跟进中"));
        add(QStringLiteral("北京天河科技"));
        add(QStringLiteral("成都商行"), QStringLiteral("跟进中"));
        add(QStringLiteral("阿里天河店"), QStringLiteral("跟进中"));
        add(QStringLiteral("大连渔港"));
        // A customer just added stands at the end of the listing shown; only this refresh puts the
        // newest first, as kAllNewestFirst expects.
        form->records().refreshList();
        form->show();
        // The tests send real clicks and keys, so the window has to be on screen and laid out
        // before they start.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
};

// The reverse of the order in which FilledWindow adds its customers; the two have to be changed
// together.
const QStringList kAllNewestFirst = {"大连渔港", "阿里天河店", "成都商行", "北京天河科技",
                                     "广州天河贸易"};

}  // namespace

class TestFilterBox : public ScriptedTest {
    Q_OBJECT

private slots:
    void boxSitsRightOfEdit() {
        StartedWindow w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QLineEdit* box = filterBox(*w.form);
        QVERIFY(box);
        QCOMPARE(box->placeholderText(),
                 QStringLiteral("筛选：名称、联系人、电话、备注或拼音首字母"));
        QCOMPARE(box->accessibleName(), QStringLiteral("筛选"));
        const QWidget* edit = w.form->control<QPushButton>(QStringLiteral("Button2"));
        // Geometry is relative to the parent widget, so the comparisons below mean something only
        // when both controls share one.
        QCOMPARE(box->parentWidget(), edit->parentWidget());
        QVERIFY(box->geometry().left() > edit->geometry().right());
        QVERIFY(box->geometry().right() < box->parentWidget()->width());
        // The whole placeholder shows.
        QVERIFY(box->fontMetrics().horizontalAdvance(box->placeholderText()) < box->width() - 12);
    }

    void typingFiltersAfterThePause() {
        FilledWindow w;
        QLineEdit* box = filterBox(*w.form);
        box->setFocus();
        // Initials of 广州 (guang zhou). Both letters are sent without waiting, so the check after
        // them runs before the pause is over.
        QTest::keyClicks(box, QStringLiteral("gz"));
        // Not before the pause: the grid still shows everything.
        QCOMPARE(w.shownNames(), kAllNewestFirst);
        // Keeps the event loop running until the pause has passed and the grid has changed; a
        // plain comparison would look too early.
        QTRY_COMPARE(w.shownNames(), QStringList{"广州天河贸易"});
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
        QCOMPARE(w.form->panelText(1), QStringLiteral("筛选: gz"));

        box->clear();
        // Compared without waiting: emptying the box brings the listing back at once, with no
        // pause as there is for typed text.
        QCOMPARE(w.shownNames(), kAllNewestFirst);
        // Chinese text reaches the box as an input method commits it, not as key presses, so this
        // takes another way in than the letters above.
        commitText(box, QStringLiteral("天河"));
        QTRY_COMPARE(w.shownNames(), (QStringList{"阿里天河店", "北京天河科技", "广州天河贸易"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共3"));
        QCOMPARE(w.form->panelText(1), QStringLiteral("筛选: 天河"));

        // Escape brings the whole listing back at once.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->text(), QString());
        QCOMPARE(w.shownNames(), kAllNewestFirst);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共5"));
        // Without a filter the second panel names the listing shown; with one it shows the
        // filter's text instead.
        QCOMPARE(w.form->panelText(1), QStringLiteral("全部客户"));
    }

    void enterFiltersAtOnce() {
        FilledWindow w;
        QLineEdit* box = filterBox(*w.form);
        QTest::keyClicks(box, QStringLiteral("cd"));
        // Return skips the pause, which is why the next line compares at once. The letters cd are
        // the initials of 成都.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.shownNames(), QStringList{"成都商行"});
    }

    void filterStaysThroughListingsRefreshAndChanges() {
        FilledWindow w;
        QLineEdit* box = filterBox(*w.form);
        commitText(box, QStringLiteral("天河"));
        w.form->customerFilter()->applyNow();
        // The listing changes under the filter: of the three 跟进中 customers 成都商行 is left out, and
        // the other two come in this listing's order, oldest first.
        w.form->listings().listFollowingUp();
        QCOMPARE(w.shownNames(), (QStringList{"广州天河贸易", "阿里天河店"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
        QCOMPARE(w.form->panelText(1), QStringLiteral("筛选: 天河"));
        w.add(QStringLiteral("天河新店"), QStringLiteral("跟进中"));
        // The new customer matches both the listing and the filter, so it appears without a
        // refresh, at the end.
        QCOMPARE(w.shownNames(), (QStringList{"广州天河贸易", "阿里天河店", "天河新店"}));
        // The refresh goes back to all records, newest first. 北京天河科技, which is not 跟进中, shows
        // again while the filter still holds.
        w.form->records().refreshList();
        QCOMPARE(w.shownNames(),
                 (QStringList{"天河新店", "阿里天河店", "北京天河科技", "广州天河贸易"}));
        QCOMPARE(box->text(), QStringLiteral("天河"));
        // Emptied: the listing's own name comes back.
        w.form->listings().listNotClosed();
        box->clear();
        // 大连渔港 has no 天河 in its name, so seeing it here proves the filter is gone while the 未成交
        // listing stays.
        QCOMPARE(w.shownNames(), (QStringList{"北京天河科技", "大连渔港"}));
        QCOMPARE(w.form->panelText(1), QStringLiteral("未成交"));
    }

    void titleClicksSort() {
        FilledWindow w;
        QHeaderView* header = grid(*w.form)->horizontalHeader();
        clickTitle(*w.form, 1);  // 客户名称
        QCOMPARE(w.shownNames(), (QStringList{"阿里天河店", "北京天河科技", "成都商行", "大连渔港",
                                              "广州天河贸易"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // A second click on the same title turns the order round.
        clickTitle(*w.form, 1);
        QCOMPARE(w.shownNames(), (QStringList{"广州天河贸易", "大连渔港", "成都商行",
                                              "北京天河科技", "阿里天河店"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // 刷新 and a change keep the sort; the filter narrows the sorted list.
        w.add(QStringLiteral("安徽天河"));
        w.form->records().refreshList();
        // Descending puts 安徽 (an hui) just above 阿里 (a li), so the last row stays the same
        // although a customer was added.
        QCOMPARE(w.shownNames().last(), QStringLiteral("阿里天河店"));
        // Initials of 天河 (tian he), which stand inside these names: initials match from the middle
        // of a name too.
        QTest::keyClicks(filterBox(*w.form), QStringLiteral("th"));
        w.form->customerFilter()->applyNow();
        QCOMPARE(w.shownNames(),
                 (QStringList{"广州天河贸易", "北京天河科技", "安徽天河", "阿里天河店"}));

        // A listing command goes back to its statement's order.
        w.form->listings().listFollowingUp();
        // The filter th is still in force, otherwise 成都商行 would be listed as well. Only the sort
        // has been dropped, and its arrow with it.
        QCOMPARE(w.shownNames(), (QStringList{"广州天河贸易", "阿里天河店"}));
        QVERIFY(!header->isSortIndicatorShown());
    }

    // A file whose sort keys were never made (or made by another ICU): the
    // first click on 联系人 makes them, and that click and the next sort
    // exactly as before.
    void firstTitleClickMakesTheSortKeys() {
        FilledWindow w;
        Connection& c = w.form->customerConnection();
        // Gives each customer its own name as contact, so sorting by 联系人 must yield the same
        // orders as sorting by 客户名称 does in titleClicksSort.
        c.execSQL(QStringLiteral("UPDATE MyTable SET 联系人 = 客户名称"));
        // Marks the sort keys as not made. This comes after the update above, so that nothing done
        // for that change can leave them usable.
        c.execSQL(QStringLiteral("UPDATE MyTable_SortKeyState SET built = 0"));
        w.form->records().refreshList();
        // Makes sure there is work left for the click; without this check the test could pass on
        // keys that were ready all along.
        QVERIFY(sortkeys::status(c).needsLongWork());
        clickTitle(*w.form, 2);  // 联系人
        QCOMPARE(w.shownNames(), (QStringList{"阿里天河店", "北京天河科技", "成都商行", "大连渔港",
                                              "广州天河贸易"}));
        QVERIFY(sortkeys::status(c).usable());
        clickTitle(*w.form, 2);
        QCOMPARE(w.shownNames(), (QStringList{"广州天河贸易", "大连渔港", "成都商行",
                                              "北京天河科技", "阿里天河店"}));
    }

    void badInputMatchesLiterally_data() {
        QTest::addColumn<QString>("text");
        // Read as wildcards, the percent sign or the star could match every customer; read
        // literally, these characters occur in none.
        QTest::newRow("quotes and wildcards") << "'%_*\"";
        // These words are operators in a full-text query. Here they have to be looked for as plain
        // words, which no customer contains.
        QTest::newRow("query words") << "OR NEAR AND NOT";
        QTest::newRow("backslashes") << "\\\\ \\";
        QTest::newRow("SQL") << "'); DROP TABLE MyTable; --";
        QTest::newRow("1,000 characters") << QString(1000, QChar(u'x'));
    }

    void badInputMatchesLiterally() {
        QFETCH(QString, text);
        FilledWindow w;
        filterBox(*w.form)->setText(text);
        w.form->customerFilter()->applyNow();
        // Odd text must end in an empty grid, not in an error message.
        QVERIFY(ModalScript::boxes().isEmpty());
        QCOMPARE(w.shownNames(), QStringList());
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));
        // All five customers are still counted, so the empty grid comes from the filter and not
        // from lost records.
        QCOMPARE(w.count(), 5);
    }

    // The sqlcipher shell adds, renames and deletes customers while the
    // program is closed; after the next log-in the filter finds exactly what
    // the file holds.
    void changesByTheSqlcipherShellAreFound() {
        ScratchDir dir;
        dir.writeSettings(QStringLiteral("k3y"), QStringLiteral("654321"));
        {
            // The inner block closes the first window, and its connection with it, before the
            // shell opens the same file.
            MainWindow first;
            first.startUp();
            ModalScript::boxes().clear();
            for (const char* name : {"广州天河贸易", "北京天河科技", "成都天河商行", "大连渔港"})
                first.customerConnection().execSQL(
                    QStringLiteral("INSERT INTO MyTable(客户名称) VALUES(?)"),
                    {QString::fromUtf8(name)});
        }
        const ShellRun run = runSqlcipherShell(
            dir.databaseFile(), QStringLiteral("k3y"),
            QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('天河新店');"
                           "UPDATE MyTable SET 客户名称 = '深圳海岸贸易' WHERE 客户名称 = "
                           "'广州天河贸易';"
                           "DELETE FROM MyTable WHERE 客户名称 = '北京天河科技';"));
        // Errors and exit code are both checked first, so that a shell that failed is not mistaken
        // for a filter that missed its changes.
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);

        // Queued before startUp(), because the log-in prompt is modal and needs its answer waiting
        // when it opens.
        ModalScript::queuePrompt(QStringLiteral("654321"));
        MainWindow later;
        later.startUp();
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QLineEdit* box = filterBox(later);
        commitText(box, QStringLiteral("天河"));
        // The customer the shell added has the highest key and comes first. The renamed and the
        // deleted one no longer match.
        QTRY_COMPARE(shownNames(later), (QStringList{"天河新店", "成都天河商行"}));
        box->clear();
        // Initials of 深圳海岸 (shen zhen hai an), so the new name is found by its pinyin as well as
        // by its characters.
        QTest::keyClicks(box, QStringLiteral("szha"));
        QTRY_COMPARE(shownNames(later), QStringList{"深圳海岸贸易"});
        box->clear();
        QTest::keyClicks(box, QStringLiteral("bjth"));
        // Waits on the count, since clearing the box has just brought every customer back. The
        // deleted customer's initials must then find nothing.
        QTRY_COMPARE(later.panelText(0), QStringLiteral("共0"));
        QCOMPARE(shownNames(later), QStringList());
    }

    void indexBuiltAtLogInForAFileWithout() {
        ScratchDir dir;
        dir.writeSettings(QStringLiteral("k3y"), QStringLiteral("654321"));
        {
            MainWindow first;
            first.startUp();
            ModalScript::boxes().clear();
            // Establishes that a first log-in leaves a current index, so the one found later can
            // only come from the second log-in.
            QCOMPARE(search::indexState(first.customerConnection()), search::IndexState::Current);
            // As a file made before the index: none, and records added without it.
            search::dropIndex(first.customerConnection());
            for (int i = 0; i < 20; ++i)
                first.customerConnection().execSQL(
                    QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('客户%1')").arg(i));
        }
        ModalScript::queuePrompt(QStringLiteral("654321"));
        MainWindow later;
        later.startUp();
        // Built in the background, behind the list.
        QTRY_COMPARE_WITH_TIMEOUT(search::indexState(later.customerConnection()),
                                  search::IndexState::Current, 60000);
        // Of the names 客户0 to 客户19, this matches 客户1 itself and 客户10 to 客户19, which makes 1 + 10 =
        // 11 records.
        filterBox(later)->setText(QStringLiteral("客户1"));
        later.customerFilter()->applyNow();
        QCOMPARE(later.customerList()->recordCount(), 11);
    }
};

CORVANE_WIDGET_TEST_MAIN(TestFilterBox)
#include "test_filter_box.moc"
