// 添加, 编辑, 删除选中信息 and 删除数据库所有信息 from the window: the values in
// their columns, the refresh afterwards, the question, and bad input.
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include "Dialogs.h"
#include "Error.h"
#include "ScriptedTest.h"
#include "UiFixture.h"

using namespace corvane;

// Runs the customer record commands against a started window and checks three results: the stored
// row, the list with its count panel, and the message boxes ModalScript captured. Every test that
// runs a command builds its own StartedWindow, so record keys begin at 1 and tests can name rows
// by literal keys. Commands read their input from the form's controls, so a test fills those first
// and then calls the command. Where a question is expected, its answer is queued before the call.
class TestRecordCommands : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // The ten filled values don't line up one to one with the row: index 0 is the key and index 9
    // the time stamp, neither of them filled in. So the first eight values land at 1 to 8, the
    // stars at 10 and the memo at 11.
    void addStoresEveryFieldInItsColumn() {
        test::StartedWindow w;
        w.fill({"客户甲", "联系人乙", "0123", "总经理", "朋友介绍", "跟进中", "外资企业", "金融",
                "★★★★", "第一行\r\n第二行\r\n\r\n"});
        // The stored stamp has whole seconds only. A record added at 12:00:00.700 reads back as
        // 12:00:00, which would be earlier than an unadjusted start time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w.form->records().addCustomer();
        const QStringList row = w.row("1");
        QCOMPARE(row.mid(0, 9), (QStringList{"1", "客户甲", "联系人乙", "0123", "总经理",
                                             "朋友介绍", "跟进中", "外资企业", "金融"}));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(row[9])
                    .hasMatch());
        const QDateTime stamp = QDateTime::fromString(row[9], "yyyy-MM-dd HH:mm:ss");
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1));
        QCOMPARE(row[10], QStringLiteral("★★★★"));
        // Line breaks at the end of the memo are dropped, while the one between the two lines
        // stays as CR LF.
        QCOMPARE(row[11], QStringLiteral("第一行\r\n第二行"));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void addRightAfterAFirstStartStoresTheShownTexts() {
        test::StartedWindow w;
        QVERIFY(!w.form->customerList()->isOpen());
        w.form->records().addCustomer();
        // Nothing was filled in, so the captions shown in the combo boxes are stored as if they
        // had been chosen. Index 9 is left out because the time stamp differs on each run.
        QCOMPARE(w.row("1").mid(1, 8),
                 (QStringList{"", "", "", "职位", "电话营销", "未成交", "企业类别", "行业类别"}));
        QCOMPARE(w.row("1")[10], QStringLiteral("★★"));
        // The change was stored; the list, never opened before, is opened
        // instead of reporting a closed list.
        QVERIFY(ModalScript::boxes().isEmpty());
        QVERIFY(w.form->customerList()->isOpen());
        QCOMPARE(w.form->panelText(0), QStringLiteral("共1"));
    }

    void addTwiceGivesTwoRecordsAndCountsThem() {
        test::StartedWindow w;
        w.form->records().refreshList();
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));
        w.add("同名");
        w.add("同名");
        QCOMPARE(w.count(), 2);
        QCOMPARE(w.listedNames(), (QStringList{"同名", "同名"}));
        // Both names are equal, so only the key shows the order: the newest record, 2, is in the
        // top row.
        QCOMPARE(w.form->customerList()->text(0, 0), QStringLiteral("2"));
        QCOMPARE(w.form->panelText(0), QStringLiteral("共2"));
    }

    // Each row pairs the typed text with the expected one. Blanks and control characters are
    // trimmed from the end, so text made only of spaces becomes empty, but those inside the text
    // are kept.
    void textsAreStoredAndListedExactly_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("listed");
        QTest::newRow("long") << QString(10000, QChar(u'客')) << QString(10000, QChar(u'客'));
        QTest::newRow("control characters") << QString("a\x01b\tc") << QString("a\x01b\tc");
        QTest::newRow("trailing control characters") << QString("ab \t\x01") << QString("ab");
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("japanese and emoji") << "山田太郎😀🎉"
                                            << "山田太郎😀🎉";
        // The quotes and the semicolon would break an SQL statement that had the text pasted in
        // unescaped.
        QTest::newRow("quotes") << "O'Neil \"Ltd\"; --"
                                << "O'Neil \"Ltd\"; --";
        // Must stay text: a conversion to a number and back would give 1.5.
        QTest::newRow("number-like") << "1.50"
                                     << "1.50";
    }

    void textsAreStoredAndListedExactly() {
        QFETCH(QString, entered);
        QFETCH(QString, listed);
        test::StartedWindow w;
        // Three values fill only the first three fields. The memo comes last in that order, so it
        // is set on its own below.
        w.fill({entered, entered, entered});
        w.form->setControlText(w.form->control<QPlainTextEdit>("Memo_BeiZhu"), entered);
        w.form->records().addCustomer();
        const QStringList row = w.row("1");
        QCOMPARE(row[1], listed);
        QCOMPARE(row[2], listed);
        QCOMPARE(row[3], listed);
        QCOMPARE(w.form->customerList()->fieldText(QStringLiteral("客户名称")), listed);
        QCOMPARE(w.form->customerList()->fieldText(QStringLiteral("备注")), listed);
    }

    void editOverwritesTheLoadedRecord() {
        test::StartedWindow w;
        w.add("旧名");
        w.add("别的");
        // editCustomer takes its target from this field, not from the list's current row. The
        // second record is there to show that only key 1 is changed.
        w.form->setControlText(w.form->control<QLineEdit>("Edit_ID"), QStringLiteral("1"));
        w.fill({"新名", "新联系人", "010-1234", "老板", "搜索引擎", "已成交", "民营企业", "医院",
                "★", "新备注"});
        w.form->records().editCustomer();
        const QStringList row = w.row("1");
        QCOMPARE(row.mid(0, 9), (QStringList{"1", "新名", "新联系人", "010-1234", "老板",
                                             "搜索引擎", "已成交", "民营企业", "医院"}));
        QCOMPARE(row.mid(10), (QStringList{"★", "新备注"}));
        QCOMPARE(w.row("2")[1], QStringLiteral("别的"));
        // The list runs newest first, so record 1 is in the second row, index 1.
        QCOMPARE(w.form->customerList()->text(1, 1), QStringLiteral("新名"));
    }

    void editWithoutAValidKeyChangesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "";
        QTest::newRow("stale") << "99";
        // Starts with an existing key and, used as an SQL condition, would match every row. It has
        // to be refused as a whole, not cut down to 1.
        QTest::newRow("not a number") << "1 OR 1=1";
    }

    void editWithoutAValidKeyChangesNothing() {
        QFETCH(QString, key);
        test::StartedWindow w;
        w.add("原样");
        // The whole row is kept, time stamp included, so a change to any column would show.
        const QStringList before = w.row("1");
        w.form->setControlText(w.form->control<QLineEdit>("Edit_ID"), key);
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("改了"));
        w.form->records().editCustomer();
        QCOMPARE(w.row("1"), before);
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("请先在列表中点击要编辑的客户"));
    }

    void deleteSelectedRemovesTheCurrentRow() {
        test::StartedWindow w;
        for (const char* name : {"一", "二", "三"}) w.add(name);
        QCOMPARE(w.listedNames(), (QStringList{"三", "二", "一"}));
        // Row numbers start at 0, so this selects 二. After it is deleted, row 1 holds 一, which the
        // second call removes without a new selection.
        w.form->customerList()->setRecNo(1);
        w.form->records().deleteSelectedCustomer();
        QCOMPARE(w.listedNames(), (QStringList{"三", "一"}));
        QCOMPARE(w.form->customerList()->recNo(), 1);  // the same row number
        w.form->records().deleteSelectedCustomer();
        QCOMPARE(w.listedNames(), QStringList{"三"});
        QCOMPARE(w.form->customerList()->recNo(), 0);  // fewer rows: the last one
        QCOMPARE(w.count(), 1);
    }

    void deleteSelectedOnAnEmptyOrClosedListDeletesNothing() {
        test::StartedWindow w;
        try {
            // Must run before refreshList, which opens the list. While closed, the list has no key
            // field to read; once open but empty, the command gets as far as the database, which
            // rejects the statement.
            w.form->records().deleteSelectedCustomer();
            QFAIL("no error on a closed list");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("FDQuery1: Field '序号' not found"));
        }
        w.form->records().refreshList();
        try {
            w.form->records().deleteSelectedCustomer();
            QFAIL("no error on an empty list");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QStringLiteral("near \"=\": syntax error"));
        }
    }

    void deleteAllAsksFirst() {
        test::StartedWindow w;
        w.add("甲");
        w.add("乙");
        // The box is modal, so its answer has to be waiting before the command opens it.
        ModalScript::queueButton(QMessageBox::Cancel);
        w.form->maintenance().deleteAllCustomers();
        QCOMPARE(w.count(), 2);
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().first();
        QCOMPARE(box.text, QStringLiteral("你确定要删除所有数据吗？"));
        QCOMPARE(box.caption, QStringLiteral("信息提示"));
        QCOMPARE(box.icon, BoxIcon::Question);
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);

        ModalScript::queueButton(QMessageBox::Ok);
        w.form->maintenance().deleteAllCustomers();
        QCOMPARE(w.count(), 0);
        QCOMPARE(w.form->customerList()->recordCount(), 0);
        // The admin table keeps its one row: only customer records are cleared.
        QCOMPARE(w.form->customerConnection().execSQLScalar("SELECT count(*) FROM MyTable_Admin"),
                 std::optional<QString>("1"));
        w.add("丙");
        // Keys are not reused after clearing: 1 and 2 were taken, so the next record gets 3 even
        // though the table was empty.
        QCOMPARE(w.form->customerList()->text(0, 0), QStringLiteral("3"));
    }

    void changesRefreshASearchListing() {
        test::StartedWindow w;
        w.add("目标");
        w.add("其他");
        w.form->setControlText(w.form->control<QComboBox>("ComboBox_SearchKey"),
                               QStringLiteral("目标"));
        w.form->records().searchCustomers();
        QCOMPARE(w.listedNames(), QStringList{"目标"});
        // The refresh after a change repeats the search instead of listing everything, so a record
        // that doesn't match stays hidden.
        w.add("不相干");
        QCOMPARE(w.listedNames(), QStringList{"目标"});
        w.form->setControlText(w.form->control<QLineEdit>("Edit_ID"), QStringLiteral("1"));
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("改名"));
        w.form->records().editCustomer();
        // Record 1 was the only match and its new name no longer fits the search. The panel counts
        // listed rows, so it shows 0 while three records are stored.
        QCOMPARE(w.listedNames(), QStringList());
        QCOMPARE(w.form->panelText(0), QStringLiteral("共0"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
CORVANE_WIDGET_TEST_MAIN(TestRecordCommands)
#include "test_record_commands.moc"
