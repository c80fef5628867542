// Follow-ups in the window: the dialog from 工具 and from a double click, its
// refusal of an empty 内容, the quick dates, dates typed in every usual form,
// the calendar, closing with unsaved text, deleting an entry after the
// question; 今日待跟进 in the grid; the notice after a log-in; and the
// follow-ups leaving with the customers they belong to.
#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "AdminPassword.h"
#include "CustomerFilter.h"
#include "Database.h"
#include "FollowUpDialog.h"
#include "FollowUps.h"
#include "ScriptedTest.h"
#include "ShownWindow.h"

using namespace corvane;

namespace {

// Drives the follow-up dialog and the 今日待跟进 list through the program's window, with scripted
// answers standing in for the user. A test first queues what a modal dialog, question or password
// prompt is to be answered with, and then triggers the action or click that opens it, because the
// answer is taken while that call runs. Afterwards it compares three things: the widgets, the
// boxes and dialog titles that ModalScript recorded, and the rows read straight from the database
// connection. The tests that concern log-in prepare a file first, close it, and then start a
// MainWindow on it.
const QString kKey = QStringLiteral("follow-up-key");

// The form in which dates are stored and shown, so one string serves for both the widget and the
// SQL checks.
QString dateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// A customer inserted behind the window's back, with its key.
qint64 insertCustomer(test::Window& w, const QString& name) {
    w.insert(test::customer(name, QStringLiteral("跟进中")));
    // SQLite remembers one last row id for a connection, so the key has to be read before anything
    // else is inserted there.
    return w.form->customerConnection().lastInsertRowId();
}

// The default condition 1 is true for each row and so counts the whole table. A query that gives
// no value counts as -1, which no test expects, so it cannot pass for an empty table.
qint64 followUpCount(Connection& connection, const QString& where = QStringLiteral("1")) {
    return connection
        .execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable_FollowUp WHERE ") + where)
        .value_or(QStringLiteral("-1"))
        .toLongLong();
}

QStringList boxTexts() {
    QStringList texts;
    for (const ModalScript::Box& box : ModalScript::boxes()) texts << box.text;
    return texts;
}

// Each cell of the row must hold an item, since item() gives null for an unset cell. Callers cut
// the leading columns off with mid() when these are not to be compared.
QStringList historyRow(const FollowUpDialog& dialog, int row) {
    QStringList texts;
    for (int c = 0; c < dialog.historyTable->columnCount(); ++c)
        texts << dialog.historyTable->item(row, c)->text();
    return texts;
}

// The 下次跟进 of the entries of the customer, oldest first.
QStringList storedDates(Connection& connection, qint64 customer) {
    QStringList dates;
    // Ordered by the key, which grows with each insert, so the list can be compared with the order
    // in which the test saved its entries.
    Statement s(connection,
                QStringLiteral("SELECT 下次跟进 FROM MyTable_FollowUp WHERE 客户序号 = ? "
                               "ORDER BY 序号"));
    // Parameters are counted from 1, result columns from 0.
    s.bindInt64(1, customer);
    while (s.step()) dates << s.text(0);
    return dates;
}

// Opens the follow-ups of the window's first row with `act` standing in for
// the user in the shown dialog.
void withFollowUpDialog(test::Window& w, const std::function<void(FollowUpDialog&)>& act) {
    // Queued before the trigger below, which runs the dialog. The lambda holds `act` by reference;
    // that works because the dialog is over before this function returns.
    ModalScript::queueDialog([&](QDialog& d) {
        auto& dialog = static_cast<FollowUpDialog&>(d);
        dialog.show();
        // Key presses and mouse clicks need a window that is really on screen. If it does not
        // appear, `act` is skipped, and the checks after the dialog are the ones that fail.
        if (!QTest::qWaitForWindowExposed(&dialog)) return int(QDialog::Rejected);
        act(dialog);
        // `act` may leave the dialog open, which then ends as accepted; if it closed the dialog
        // itself, the dialog's own result is passed on.
        return dialog.isVisible() ? int(QDialog::Accepted) : dialog.result();
    });
    w.form->control<QAction>("FollowUps")->trigger();
}

}  // namespace

// Qt Test runs each private slot as a test, once for each row of the matching _data slot if there
// is one. Each test builds its own window or scratch directory, so entries stored by one are not
// seen by the next.
class TestFollowUpWindow : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // Two states have no current row: a list not yet opened, and an open one without records. The
    // action must give the same answer in both.
    void withoutACurrentRowAsksForOne() {
        test::StartedWindow w;  // the list is still closed
        w.form->control<QAction>("FollowUps")->trigger();
        w.form->records().refreshList();  // open, but empty
        w.form->control<QAction>("FollowUps")->trigger();
        // Two copies of the text, one for each trigger; a missing or an additional box would
        // change the length of the list.
        QCOMPARE(boxTexts(), QStringList(2, QStringLiteral("请先在列表中点击一位客户")));
        QVERIFY(ModalScript::dialogs().isEmpty());
    }

    void dialogWritesAndDeletesEntries() {
        test::Window w;
        const qint64 first = insertCustomer(w, QStringLiteral("客户甲"));
        const qint64 second = insertCustomer(w, QStringLiteral("客户乙"));
        w.form->records().refreshList();
        w.clickCell(1, 1);  // 客户甲 (newest first)
        Connection& db = w.form->customerConnection();
        // Read once, so the expected dates below all count from the same day.
        const QDate today = QDate::currentDate();

        ModalScript::queueDialog([&](QDialog& d) {
            auto& dialog = static_cast<FollowUpDialog&>(d);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog)) return int(QDialog::Rejected);
            // A failing QCOMPARE leaves the function it stands in with a plain return, which the
            // outer lambda cannot do because it returns an int. The inner lambda returns nothing,
            // and after a failure the dialog is still closed below.
            [&] {
                QCOMPARE(test::itemTexts(dialog.wayBox),
                         QStringList({"电话", "微信", "拜访", "邮件", "其他"}));
                QCOMPARE(dialog.wayBox->currentText(), QStringLiteral("电话"));
                QCOMPARE(dialog.nextDateEdit->text().trimmed(), QString());
                QVERIFY(dialog.calendarButton->isVisible());

                // Blanks only are no content: refused, nothing stored.
                test::Window::commit(dialog.textEdit, QStringLiteral("  \n "));
                w.click(dialog.saveButton);
                QCOMPARE(boxTexts(), QStringList{"请填写跟进内容"});
                QCOMPARE(followUpCount(db), 0);

                // The refused blanks are still in the box and would otherwise become part of the
                // next text.
                dialog.textEdit->clear();
                test::Window::commit(dialog.textEdit, QStringLiteral("报价已发"));
                // Index 1 is 微信 in the list checked above. It is set just once, yet the three
                // entries are all expected with 微信: saving empties the text but keeps the chosen
                // way.
                dialog.wayBox->setCurrentIndex(1);
                w.click(dialog.tomorrowButton);
                QCOMPARE(dialog.nextDateEdit->text(), dateText(today.addDays(1)));
                w.click(dialog.saveButton);

                test::Window::commit(dialog.textEdit, QStringLiteral("上门拜访"));
                // A quick date replaces the one before it, so this entry is stored with the date
                // seven days ahead and not with next month's. addMonths() keeps to the month's
                // last day where needed: 31 January gives 28 or 29 February.
                w.click(dialog.monthButton);
                QCOMPARE(dialog.nextDateEdit->text(), dateText(today.addMonths(1)));
                w.click(dialog.weekButton);
                QCOMPARE(dialog.nextDateEdit->text(), dateText(today.addDays(7)));
                w.click(dialog.saveButton);

                test::Window::commit(dialog.textEdit, QStringLiteral("无下次"));
                // A date is set first so that clearing has something to remove; the entry is then
                // saved without a next date, which is allowed.
                w.click(dialog.weekButton);
                w.click(dialog.clearDateButton);
                QCOMPARE(dialog.nextDateEdit->text().trimmed(), QString());
                w.click(dialog.saveButton);

                // The form is ready for the next entry; the history shows
                // the newest first.
                QCOMPARE(dialog.textEdit->toPlainText(), QString());
                QCOMPARE(dialog.historyTable->rowCount(), 3);
                QCOMPARE(historyRow(dialog, 0).mid(1), QStringList({"微信", "无下次", ""}));
                QCOMPARE(historyRow(dialog, 1).mid(1),
                         QStringList({"微信", "上门拜访", dateText(today.addDays(7))}));
                QCOMPARE(historyRow(dialog, 2).mid(1),
                         QStringList({"微信", "报价已发", dateText(today.addDays(1))}));

                // Deleting asks; Cancel keeps the entry, OK removes it.
                dialog.historyTable->selectRow(1);
                ModalScript::queueButton(QMessageBox::Cancel);
                w.click(dialog.deleteButton);
                QCOMPARE(followUpCount(db), 3);
                ModalScript::queueButton(QMessageBox::Ok);
                w.click(dialog.deleteButton);
                QCOMPARE(dialog.historyTable->rowCount(), 2);
            }();
            // The text box is empty after the last save, so closing asks nothing; the count of
            // three boxes below depends on this.
            w.click(dialog.closeButton);
            return dialog.result();
        });
        w.form->control<QAction>("FollowUps")->trigger();
        QCOMPARE(ModalScript::dialogs(), QStringList{"跟进记录 - 客户甲"});
        QCOMPARE(ModalScript::boxes().size(), 3);  // the refusal and two questions
        // Box 0 is the refusal of the blanks, so box 1 is the first of the two delete questions.
        QCOMPARE(ModalScript::boxes().at(1).icon, BoxIcon::Question);

        // In the file: the two kept entries, for 客户甲 only.
        QCOMPARE(followUpCount(db, QStringLiteral("客户序号 = ") + QString::number(first)), 2);
        QCOMPARE(followUpCount(db, QStringLiteral("客户序号 = ") + QString::number(second)), 0);
        QCOMPARE(followUpCount(db, QStringLiteral("内容 = '上门拜访'")), 0);
        // Both kept entries have 微信, but just one of them has tomorrow's date; the other was saved
        // with the date cleared.
        QCOMPARE(followUpCount(db, QStringLiteral("方式 = '微信' AND 下次跟进 = '") +
                                       dateText(today.addDays(1)) + u'\''),
                 1);
        // In LIKE an underscore stands for exactly one character, so the time must be written with
        // two digits in each part, as in 09:05:07. This also shows that the entry's time is set to
        // the current day without the user giving it.
        QCOMPARE(followUpCount(db, QStringLiteral("跟进时间 LIKE '") + dateText(today) +
                                       QStringLiteral(" __:__:__'")),
                 2);
    }

    // A date typed into 下次跟进 is stored whatever usual form it was typed
    // in; a text that is no date is refused with nothing written, and the
    // date then typed right is the one stored.
    void typedDatesAreKept() {
        test::Window w;
        const qint64 key = insertCustomer(w, QStringLiteral("客户甲"));
        w.form->records().refreshList();
        w.clickCell(0, 1);
        Connection& db = w.form->customerConnection();
        // Forms without a year are completed with the current one, so what they are stored as
        // depends on the day the test runs.
        const QString thisYear = QString::number(QDate::currentDate().year());
        // One way of typing a date and what the table must hold afterwards. An empty `stored`
        // means an entry without a next date.
        struct Typed {
            QString text;
            // QTest::keyClicks() sends its text as Latin-1 characters, so the date with Chinese
            // characters has to come in as an input method would commit it.
            bool keys;  // typed on the keyboard, else committed by the input method
            QString stored;
        };
        const QList<Typed> forms = {
            {"2026-12-10", true, "2026-12-10"},    {"2026/12/10", true, "2026-12-10"},
            {"2026.12.10", true, "2026-12-10"},    {"20261210", true, "2026-12-10"},
            {"12-10", true, thisYear + "-12-10"},  {"3/5", true, thisYear + "-03-05"},
            {"2027年1月8日", false, "2027-01-08"}, {"", true, ""},
        };
        withFollowUpDialog(w, [&](FollowUpDialog& dialog) {
            for (const Typed& form : forms) {
                test::Window::commit(dialog.textEdit, QStringLiteral("约了") + form.text);
                // Emptied by hand, so a round does not depend on what saving left in the date box.
                dialog.nextDateEdit->clear();
                if (form.keys)
                    QTest::keyClicks(dialog.nextDateEdit, form.text);
                else
                    test::Window::commit(dialog.nextDateEdit, form.text);
                // While the box is being typed in, the text stays as typed; it is brought into the
                // stored form later.
                QCOMPARE(dialog.nextDateEdit->text(), form.text);
                w.click(dialog.saveButton);
                // An emptied text box is the sign that the entry was saved; a refusal would have
                // left the text there.
                QCOMPARE(dialog.textEdit->toPlainText(), QString());
            }

            // Not a date: refused, nothing written, the texts stay to be mended.
            for (const QString& wrong : {QStringLiteral("2026-13-01"), QStringLiteral("12/32")}) {
                test::Window::commit(dialog.textEdit, QStringLiteral("报价"));
                dialog.nextDateEdit->clear();
                QTest::keyClicks(dialog.nextDateEdit, wrong);
                w.click(dialog.saveButton);
                QCOMPARE(ModalScript::boxes().last().text,
                         QStringLiteral("请输入有效的日期，例如 2026-12-10"));
                QCOMPARE(dialog.textEdit->toPlainText(), QStringLiteral("报价"));
                // A refused date is not rewritten either, so the user can correct the characters
                // that were typed.
                QCOMPARE(dialog.nextDateEdit->text(), wrong);
                // The text was kept by the refusal; without this the next round would add a second
                // 报价 to it.
                dialog.textEdit->clear();
            }
            // One box for each wrong date. It shows as well that none of the eight forms above
            // raised a box.
            QCOMPARE(ModalScript::boxes().size(), 2);
            test::Window::commit(dialog.nextDateEdit, QStringLiteral("下周二"));
            test::Window::commit(dialog.textEdit, QStringLiteral("报价"));
            w.click(dialog.saveButton);
            QCOMPARE(ModalScript::boxes().size(), 3);
            dialog.nextDateEdit->clear();
            QTest::keyClicks(dialog.nextDateEdit, QStringLiteral("2026-12-31"));
            w.click(dialog.saveButton);
            // mid(2) leaves the text and the next date. The 报价 kept through the refusal is saved
            // together with the corrected date.
            QCOMPARE(historyRow(dialog, 0).mid(2), QStringList({"报价", "2026-12-31"}));
        });
        QStringList expected;
        // Eight dates from the forms and one from the corrected entry, in the order saved. An
        // entry written in spite of a refusal would make the stored list longer.
        for (const Typed& form : forms) expected << form.stored;
        expected << QStringLiteral("2026-12-31");
        QCOMPARE(storedDates(db, key), expected);
    }

    // The calendar opens on today's month when nothing is typed, on the typed
    // date's otherwise; Enter in it takes the day, Escape leaves the box as
    // it was.
    void calendarOpensOnTodaysMonth() {
        test::Window w;
        insertCustomer(w, QStringLiteral("客户甲"));
        w.form->records().refreshList();
        w.clickCell(0, 1);
        const QDate today = QDate::currentDate();
        withFollowUpDialog(w, [&](FollowUpDialog& dialog) {
            // Reads the month and year from the calendar's navigation bar. The two buttons belong
            // to QCalendarWidget and are found by the object names Qt gives them; findChild()
            // returns null if a name does not match.
            const auto shownMonth = [&] {
                auto* month = dialog.calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
                auto* year = dialog.calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
                return month->text() + u' ' + year->text();
            };
            const auto monthText = [&](const QDate& date) {
                // Takes the month's name from the calendar's own locale, so the comparison holds
                // in whatever language the calendar is shown.
                return dialog.calendar->locale().standaloneMonthName(date.month()) + u' ' +
                       QString::number(date.year());
            };
            w.click(dialog.calendarButton);
            // The popup may appear only after further events, so the test waits for it instead of
            // checking once.
            QTRY_VERIFY(dialog.calendar->isVisible());
            QCOMPARE(shownMonth(), monthText(today));
            // The key goes to the view inside the calendar, which has the day cells. Nothing was
            // picked there, so the selected day is the one it opened on, today.
            QTest::keyClick(dialog.calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
            QTRY_VERIFY(!dialog.calendar->isVisible());
            QCOMPARE(dialog.nextDateEdit->text(), dateText(today));

            dialog.nextDateEdit->clear();
            // Typed with dots and single digits, so the calendar can open on March 2027 only if it
            // reads the loose forms as well as the stored one.
            QTest::keyClicks(dialog.nextDateEdit, QStringLiteral("2027.3.5"));
            w.click(dialog.calendarButton);
            QTRY_VERIFY(dialog.calendar->isVisible());
            QCOMPARE(shownMonth(), monthText(QDate(2027, 3, 5)));
            // Sent to the popup menu that holds the calendar, not to the dialog, where Escape
            // would mean closing the dialog.
            QTest::keyClick(dialog.findChild<QMenu*>("FollowUpCalendarPopup"), Qt::Key_Escape);
            QTRY_VERIFY(!dialog.calendar->isVisible());
            // Left for the calendar, the box shows the date as it is stored.
            QCOMPARE(dialog.nextDateEdit->text(), QStringLiteral("2027-03-05"));
        });
        // Neither an empty date box nor a typed date may bring up a message when the user goes to
        // the calendar.
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // 关闭 (or Escape) with 内容 not yet saved asks first: 否 keeps the dialog
    // and the text, 是 closes it and writes nothing.
    void closingWithUnsavedTextAsks() {
        test::Window w;
        insertCustomer(w, QStringLiteral("客户甲"));
        w.form->records().refreshList();
        w.clickCell(0, 1);
        withFollowUpDialog(w, [&](FollowUpDialog& dialog) {
            test::Window::commit(dialog.textEdit, QStringLiteral("还没写完"));
            // Each answer is queued just before the key or click that raises the question. The two
            // ways out, Escape and the button, are both tried with 否 before 是 is given.
            ModalScript::queueButton(QMessageBox::No);
            QTest::keyClick(dialog.textEdit, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            ModalScript::queueButton(QMessageBox::No);
            w.click(dialog.closeButton);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.textEdit->toPlainText(), QStringLiteral("还没写完"));
            ModalScript::queueButton(QMessageBox::Yes);
            w.click(dialog.closeButton);
            QVERIFY(!dialog.isVisible());
        });
        // Three attempts to close, three questions, and the loop checks that they are the same
        // one.
        QCOMPARE(ModalScript::boxes().size(), 3);
        for (const ModalScript::Box& box : ModalScript::boxes()) {
            QCOMPARE(box.text, QStringLiteral("放弃未保存的跟进内容？"));
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.icon, BoxIcon::Question);
        }
        // 是 gives the text up; it must not be saved on the way out.
        QCOMPARE(followUpCount(w.form->customerConnection()), 0);

        // Nothing unsaved: 关闭 closes without a question.
        withFollowUpDialog(w, [&](FollowUpDialog& dialog) {
            // No answer is queued here, and the count after it must still be three.
            w.click(dialog.closeButton);
            QVERIFY(!dialog.isVisible());
        });
        QCOMPARE(ModalScript::boxes().size(), 3);
    }

    void doubleClickOpensTheRowsCustomer() {
        test::Window w;
        insertCustomer(w, QStringLiteral("客户甲"));
        insertCustomer(w, QStringLiteral("客户乙"));
        w.form->records().refreshList();
        QTableView* grid = w.form->control<QTableView>("DBGrid1");
        // Row 1 is 客户甲, as the newest customer comes first. The cell is in column 2, so the double
        // click is tried outside the name column.
        const QModelIndex cell = grid->model()->index(1, 2);
        // The dialog is turned away at once; the test needs just its title, which names the
        // customer.
        ModalScript::queueDialog([](QDialog&) { return int(QDialog::Rejected); });
        // The mouse events go to the viewport because visualRect() gives its coordinates. The
        // single click comes first, as it does with a real mouse, and must not open a dialog:
        // exactly one title is expected afterwards.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QCOMPARE(ModalScript::dialogs(), QStringList{"跟进记录 - 客户甲"});
    }

    void dueTodayListsInTheGrid() {
        test::Window w;
        Connection& db = w.form->customerConnection();
        const QDate today = QDate::currentDate();
        const qint64 a = insertCustomer(w, QStringLiteral("今天到期"));
        const qint64 b = insertCustomer(w, QStringLiteral("早已过期"));
        const qint64 c = insertCustomer(w, QStringLiteral("明天才到"));
        insertCustomer(w, QStringLiteral("从未跟进"));
        // Written straight into the table, since the dialog's own saving is tested elsewhere. The
        // days are chosen around the limit: today and ten days ago are due, tomorrow is not, and
        // the fourth customer has no entry.
        followups::add(db, a, QStringLiteral("电话"), QStringLiteral("x"), today);
        followups::add(db, b, QStringLiteral("电话"), QStringLiteral("x"), today.addDays(-10));
        followups::add(db, c, QStringLiteral("电话"), QStringLiteral("x"), today.addDays(1));

        w.form->control<QAction>("DueToday")->trigger();
        // The longest overdue comes first, although 今天到期 was inserted earlier.
        QCOMPARE(w.shownNames(), QStringList({"早已过期", "今天到期"}));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
        QCOMPARE(w.form->panelText(1), QStringLiteral("今日待跟进"));

        // The filter box and a column's title narrow and sort this list too.
        QLineEdit* box = w.form->control<QLineEdit>(QStringLiteral("FilterBox"));
        // 到期 occurs in 今天到期 but not in 早已过期, so one of the two rows is left.
        test::commitText(box, QStringLiteral("到期"));
        w.form->customerFilter()->applyNow();
        QCOMPARE(w.shownNames(), QStringList{"今天到期"});
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
        // Emptying the box takes effect without applyNow(): the full list is checked right after
        // it.
        box->clear();
        QCOMPARE(w.shownNames(), QStringList({"早已过期", "今天到期"}));
        QHeaderView* header = w.form->control<QTableView>("DBGrid1")->horizontalHeader();
        const int name = 1;  // 客户名称
        // Five pixels inside the section's left edge at half height, which hits the title and not
        // the border used to change the width.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(name) + 5, header->height() / 2));
        // Sorting by name turns the due order round, so a click without effect would be noticed.
        QCOMPARE(w.shownNames(), QStringList({"今天到期", "早已过期"}));  // jin before zao
        // Choosing the list again drops the column's sorting and returns to the order by date.
        w.form->control<QAction>("DueToday")->trigger();
        QCOMPARE(w.shownNames(), QStringList({"早已过期", "今天到期"}));

        // A row of this list opens its own customer's follow-ups.
        w.clickCell(1, 1);
        ModalScript::queueDialog([](QDialog& d) {
            return static_cast<FollowUpDialog&>(d).historyTable->rowCount() == 1
                       ? int(QDialog::Accepted)
                       : int(QDialog::Rejected);
        });
        w.form->control<QAction>("FollowUps")->trigger();
        QCOMPARE(ModalScript::dialogs(), QStringList{"跟进记录 - 今天到期"});
    }

    // The older file is one without the follow-up table. It must log in like a file in which
    // nobody is due, with the usual panel text.
    void noticeAfterLogIn_data() {
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<int>("due");
        QTest::addColumn<QString>("panel1");
        QTest::newRow("two due") << false << 2
                                 << QStringLiteral("今日待跟进 2 位客户（工具 → 今日待跟进）");
        QTest::newRow("none due") << false << 0 << QStringLiteral("全部客户");
        QTest::newRow("file without follow-ups") << true << 0 << QStringLiteral("全部客户");
    }
    void noticeAfterLogIn() {
        QFETCH(bool, olderFile);
        QFETCH(int, due);
        QFETCH(QString, panel1);
        test::ScratchDir dir;
        dir.writeSettings(kKey);
        {
            Connection file;
            configureConnection(file, dir.databaseFile(), kKey);
            // Makes the customer tables without the one for follow-ups; in the older file it stays
            // like that until the log-in.
            createDatabase(file, hashAdminPassword(QStringLiteral("pw")), QDate::currentDate());
            if (!olderFile) {
                followups::ensureTable(file);
                for (int i = 0; i < 3; ++i) {
                    file.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('客户')"));
                    // The first `due` customers are due; the others later.
                    followups::add(file, file.lastInsertRowId(), QStringLiteral("电话"),
                                   QStringLiteral("x"),
                                   QDate::currentDate().addDays(i < due ? -i : 1));
                }
            }
        }
        // startUp() asks for the password while it runs, so the answer has to be waiting.
        ModalScript::queuePrompt(QStringLiteral("pw"));
        MainWindow form;
        form.startUp();
        QVERIFY(form.customerList()->isOpen());
        QCOMPARE(form.panelText(1), panel1);
        QVERIFY(ModalScript::boxes().isEmpty());  // a notice, never a box
        // A count of 0 in the older file also shows that the log-in created the table, since
        // without it there would be no count.
        QCOMPARE(followUpCount(form.customerConnection()), olderFile ? 0 : 3);
    }

    // The sqlcipher shell adds, changes and deletes follow-ups, and deletes a
    // customer, while the program is closed: the notice after the next
    // log-in and 今日待跟进 follow the file.
    void changesByTheSqlcipherShellShowInDueToday() {
        test::ScratchDir dir;
        dir.writeSettings(kKey, QStringLiteral("654321"));
        const QDate today = QDate::currentDate();
        {
            MainWindow first;
            first.startUp();
            // Forgets what the first start may have shown.
            ModalScript::boxes().clear();
            Connection& db = first.customerConnection();
            // 甲 has none, 乙 one for tomorrow, 丙 and 丁 one due.
            const QDate dates[] = {QDate(), today.addDays(1), today, today.addDays(-1)};
            int i = 0;
            for (const char* name : {"甲", "乙", "丙", "丁"}) {
                db.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES(?)"),
                           {QString::fromUtf8(name)});
                if (dates[i].isValid())
                    followups::add(db, db.lastInsertRowId(), QStringLiteral("电话"),
                                   QStringLiteral("x"), dates[i]);
                ++i;
            }
        }
        // A subquery that finds the customer's key by name, so the script needs no key numbers
        // from the first run.
        const auto key = [](const char* name) {
            return QStringLiteral("(SELECT 序号 FROM MyTable WHERE 客户名称 = '%1')")
                .arg(QString::fromUtf8(name));
        };
        // Afterwards 甲 has an entry for today, 乙 is two days overdue instead of planned for
        // tomorrow, 丙 has no entry left, and 丁 is gone while its overdue entry stays. That leaves
        // two customers due. Each number in the script stands for one arg(), and they are all
        // replaced in one pass.
        const test::ShellRun run = test::runSqlcipherShell(
            dir.databaseFile(), kKey,
            QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, 下次跟进) "
                           "VALUES(%1, '2024-05-06 07:08:09', '微信', '外部写入', '%5');"
                           "UPDATE MyTable_FollowUp SET 下次跟进 = '%6' WHERE 客户序号 = %2;"
                           "DELETE FROM MyTable_FollowUp WHERE 客户序号 = %3;"
                           "DELETE FROM MyTable WHERE 序号 = %4;")
                .arg(key("甲"), key("乙"), key("丙"), key("丁"), dateText(today),
                     dateText(today.addDays(-2))));
        // The shell's messages come first, so a failing statement is reported with its reason and
        // not just as an exit code.
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);

        ModalScript::queuePrompt(QStringLiteral("654321"));
        MainWindow form;
        form.startUp();
        QCOMPARE(form.panelText(1), QStringLiteral("今日待跟进 2 位客户（工具 → 今日待跟进）"));
        form.control<QAction>("DueToday")->trigger();
        QCOMPARE(form.panelText(0), QStringLiteral("共2"));
        const QAbstractItemModel* model =
            form.control<QAbstractItemView>(QStringLiteral("DBGrid1"))->model();
        QStringList shown;
        // Finds the name column by its title, so the check does not depend on where the column
        // stands in the grid.
        for (int r = 0; r < form.customerList()->recordCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("客户名称"))
                    shown << model->index(r, c).data().toString();
        // 乙 is two days overdue and 甲 due today, so 乙 leads.
        QCOMPARE(shown, (QStringList{"乙", "甲"}));
    }

    void followUpsLeaveWithTheirCustomers() {
        test::Window w;
        Connection& db = w.form->customerConnection();
        const qint64 a = insertCustomer(w, QStringLiteral("客户甲"));
        const qint64 b = insertCustomer(w, QStringLiteral("客户乙"));
        // Two entries for 客户甲 and one for 客户乙, so that removing too few and removing too many both
        // show in the counts.
        for (qint64 key : {a, a, b})
            followups::add(db, key, QStringLiteral("电话"), QStringLiteral("x"),
                           QDate::currentDate());
        w.form->records().refreshList();
        w.clickCell(1, 1);  // 客户甲
        w.form->control<QAction>("N4")->trigger();
        // Both entries of the deleted customer are gone, and the other customer's entry is
        // untouched.
        QCOMPARE(followUpCount(db, QStringLiteral("客户序号 = ") + QString::number(a)), 0);
        QCOMPARE(followUpCount(db, QStringLiteral("客户序号 = ") + QString::number(b)), 1);

        ModalScript::queueButton(QMessageBox::Ok);
        w.form->control<QAction>("N14")->trigger();
        // Counted over the whole table, so an entry left under any key would be found.
        QCOMPARE(followUpCount(db), 0);
    }
};

CORVANE_WIDGET_TEST_MAIN(TestFollowUpWindow)
#include "test_follow_up_window.moc"
