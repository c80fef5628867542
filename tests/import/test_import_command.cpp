// 导入 from the window: the menu entry, the open dialog and the folder it
// remembers, the preview the user sees and works, the progress dialog, the
// summary, the listing afterwards, and a bad file or 取消 leaving the records
// as they were.
#include <QtTest/qtestspontaneevent.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "ComboWheelRule.h"
#include "ImportSamples.h"
#include "ModalScript.h"
#include "ScriptedTest.h"
#include "UiFixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// File names here are UTF-8 literals. What comes back is used as a full path: folderIsRemembered()
// takes its absolutePath() as the folder the dialog should open in next.
QString sample(const char* name) { return ImportSamples::file(QString::fromUtf8(name)); }

// Answers the preview: looks at it, lets `work` change it, then presses a button.
void answerPreview(const char* button, std::function<void(QDialog&)> work = {}) {
    // The answer is queued now but runs while trigger() has the preview open, so `button` and
    // `work` are captured by value. Whatever `work` itself captures by reference must live until
    // trigger() has returned, and its results can be read only after that. A QCOMPARE that fails
    // inside `work` leaves just `work`: the button is still pressed and the test goes on.
    ModalScript::queueDialog([button, work](QDialog& dialog) {
        if (work) work(dialog);
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return dialog.result();
    });
}

// The label follows the choices made in the dialog, so the moment of reading matters. Tests that
// change a mapping or check DuplicatesUpdate and then compare with the summary read it after their
// last change.
QString countsText(QDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("ImportCounts"))->text();
}

// The numbers of a text, in order: the preview's counts or the summary's.
QList<qint64> numbersIn(const QString& text) {
    // Each run of digits counts as one number, whatever stands around it: "已导入 4 条，更新 0 条，跳过 1 条"
    // gives 4, 0, 1. A text without digits gives an empty list.
    QList<qint64> numbers;
    auto it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(text);
    while (it.hasNext()) numbers << it.next().captured().toLongLong();
    return numbers;
}

// The preview's 添加, 更新, 跳过 and 无法确定 against the summary's.
void compareWithSummary(const QString& counts, const QString& summary) {
    // For example, a preview of 4, 0, 1, 1, 0 loses its fourth number and becomes 4, 0, 1, 0. The
    // summary's 4, 0, 1 is filled up with a zero to the same list.
    QList<qint64> preview = numbersIn(counts);  // 添加, 更新, 跳过, 空行, 无法确定
    QCOMPARE(preview.size(), 5);
    // The blank rows are already part of the skipped ones (其中), and the summary does not name them
    // apart, so this number has no counterpart there.
    preview.removeAt(3);
    QList<qint64> result = numbersIn(summary);
    while (result.size() < 4) result << 0;  // no rows that cannot be told: not said
    QCOMPARE(result, preview);
}

// Columns count from 1, as the object names do. In owners.xlsx box 1 shows （不导入） and box 2 客户名称.
// For a column the file does not have, findChild() gives null.
QComboBox* mappingBox(QDialog& dialog, int column) {
    return dialog.findChild<QComboBox*>(QStringLiteral("ColumnMapping_%1").arg(column));
}

// `kind` is the table's object name: PreviewAdded, PreviewUpdated or PreviewUndecided, one table
// for each outcome of a row.
QTableWidget* previewOf(QDialog& dialog, const char* kind) {
    return dialog.findChild<QTableWidget*>(QString::fromLatin1(kind));
}

// Texts of a preview table's row: the file's row, the record it matches, the
// eleven fields.
QStringList previewRow(QTableWidget* table, int row) {
    QStringList texts;
    // Each cell needs an item, even an empty one, because text() is called on it without a check.
    // The field at index f of a record stands in column f + 2, after the file's row and the
    // matched record.
    for (int c = 0; c < table->columnCount(); ++c) texts << table->item(row, c)->text();
    return texts;
}

// A turn of the mouse wheel over `target`, delivered to its window as the
// window system delivers one.
void turnWheel(QWidget* target, int degrees) {
    // The event goes to the top-level window with a position in that window's coordinates, so Qt
    // itself finds the widget under the pointer and passes an ignored event on to its parents.
    // Sent straight to `target`, it would skip that search.
    QWidget* top = target->window();
    const QPoint inTop = target->mapTo(top, target->rect().center());
    // Qt counts wheel angles in eighths of a degree: 15 degrees become 120, one notch of a common
    // wheel. A positive angle turns up and a negative one down, so -15 gives -120 and scrolls
    // towards the end.
    QWheelEvent wheel(inTop, top->mapToGlobal(inTop), QPoint(), QPoint(0, degrees * 8),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As QTest delivers its key events: sendEvent() would make it a
    // synthesized event, which Qt does not pass on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // windowHandle() is null until the widget has a native window, so the dialog must be shown
    // before a wheel is turned over it.
    qApp->notify(top->windowHandle(), &wheel);
    QApplication::processEvents();
}

}  // namespace

// The tests share one pattern: open a StartedWindow, queue the answers in the order the program
// will ask for them, trigger ImportAction, then check. trigger() returns only when the import has
// ended or been given up, so the boxes, the listing and the record count can be checked right
// after it. Checks on the number of boxes count those of the running test.
class TestImportCommand : public ScriptedTest {
    Q_OBJECT

private slots:
    // QtTest runs this slot once before the tests, so what it installs on the application holds
    // for them all. The wheel test relies on it.
    void initTestCase();
    void menuEntryBeforeExport();
    void importsWhatThePreviewShows();
    void folderIsRemembered();
    void changedMappingIsUsed();
    void noHeadingsAndTwoColumnsInOneField();
    void duplicatesUpdateExisting();
    void ownersListTwice();
    void sameNamesUpdatedOneByOne();
    void customerThatCannotBeTold();
    void wheelOverTheMappingsScrolls();
    void cancelInPreviewChangesNothing();
    void cancelInTheProgressDialogChangesNothing();
    void badFileChangesNothing();
};

// As the program installs it at its start.
void TestImportCommand::initTestCase() { installComboWheelRule(*qApp); }

void TestImportCommand::menuEntryBeforeExport() {
    StartedWindow w;
    QStringList titles;
    for (QAction* a : w.form->menuBar()->actions()) titles << a->text();
    // indexOf() gives -1 when the title is missing, and the check below stops the test before `at`
    // is used as an index. value(at + 1) further down gives an empty string past the end, so a
    // missing 导出 fails the comparison instead of reading out of range.
    const qsizetype at = titles.indexOf(QStringLiteral("导入"));
    QVERIFY2(at >= 0, qPrintable(titles.join(u',')));
    QCOMPARE(titles.value(at + 1), QStringLiteral("导出"));
    const QList<QAction*> items = w.form->menuBar()->actions()[at]->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->objectName(), QStringLiteral("ImportAction"));
    QCOMPARE(items[0]->text(), QStringLiteral("从 Excel 或 CSV 导入…"));
}

void TestImportCommand::importsWhatThePreviewShows() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    // The open dialog comes before the preview, so its answer is queued first.
    ModalScript::queueOpenFile(sample("xlsxwriter.xlsx"));
    QStringList previewFirstRow;
    QString counts;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        auto* table = previewOf(dialog, "PreviewAdded");
        // Columns 0 and 1 hold the file's row and the matched record, so c + 2 starts at 客户名称 and
        // the loop copies the first four fields.
        for (int c = 0; c < 4; ++c) previewFirstRow << table->item(0, c + 2)->text();
        counts = countsText(dialog);
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("HeadingRow"))->text(),
                 QStringLiteral("表头在第 1 行"));
        QCOMPARE(table->rowCount(), 4);
    });
    w.form->control<QAction>("ImportAction")->trigger();

    QCOMPARE(previewFirstRow, QStringList({"广州天河明珠贸易有限公司", "张三", "13800001234", ""}));
    QCOMPARE(counts,
             QStringLiteral(
                 "将添加 4 条，更新 0 条，跳过 1 条（其中空行 1 条），无法确定对应的客户 0 条。"));
    // Checked before boxes()[0] is read, so that a missing summary fails here. It also shows that
    // no other message came up.
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("已导入 4 条，更新 0 条，跳过 1 条"));
    QCOMPARE(ModalScript::boxes()[0].caption, QStringLiteral("导入"));
    // The all-records listing, newest first, with the imported records.
    QCOMPARE(w.listedNames(),
             QStringList({"12345678901234600000", "控制\x01字符去掉NUL", "Acme, \"Q\" Inc.",
                          "广州天河明珠贸易有限公司", "已有客户"}));
    // row() looks a record up by its 序号, not by its place in the listing. 已有客户 has number 1, so
    // the first customer of the file is number 2, although it stands fourth in the newest-first
    // listing.
    QCOMPARE(w.row(QStringLiteral("2")).mid(1, 3),
             QStringList({"广州天河明珠贸易有限公司", "张三", "13800001234"}));
}

void TestImportCommand::folderIsRemembered() {
    StartedWindow w;
    // std::nullopt stands for an open dialog closed without a file. That run ends there and needs
    // no preview answer, so the single answerPreview() below belongs to the second run.
    ModalScript::queueOpenFile(std::nullopt);
    ModalScript::queueOpenFile(sample("utf8.csv"));
    answerPreview("CancelButton");
    ModalScript::queueOpenFile(std::nullopt);
    for (int i = 0; i < 3; ++i) w.form->control<QAction>("ImportAction")->trigger();
    const QStringList opened = ModalScript::openDialogs();
    QCOMPARE(opened.size(), 3);
    const QString filters =
        QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;CSV 文件 (*.csv *.txt);;所有文件 (*)");
    // An entry of openDialogs() is the starting folder, a bar and the filters. With nothing
    // remembered yet, the folder is the home folder.
    QCOMPARE(opened[0], QDir::homePath() + QLatin1Char('|') + filters);
    QCOMPARE(opened[1], QDir::homePath() + QLatin1Char('|') + filters);  // cancelled: nothing kept
    // The folder is kept as soon as a file has been picked, even though the preview that followed
    // was cancelled.
    QCOMPARE(opened[2], QFileInfo(sample("utf8.csv")).absolutePath() + QLatin1Char('|') + filters);
}

void TestImportCommand::changedMappingIsUsed() {
    StartedWindow w;
    ModalScript::queueOpenFile(sample("utf8.csv"));
    QString countsBefore, countsAfter;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        countsBefore = countsText(dialog);
        // 联系方式 goes nowhere; 备注's column becomes 职位.
        auto* contact = dialog.findChild<QComboBox*>(QStringLiteral("ColumnMapping_3"));
        // Choices are found by their text, so the test does not depend on their order. A text that
        // is not in the list would give -1 and leave the box without a choice.
        contact->setCurrentIndex(contact->findText(QStringLiteral("（不导入）")));
        auto* remark = dialog.findChild<QComboBox*>(QStringLiteral("ColumnMapping_4"));
        remark->setCurrentIndex(remark->findText(QStringLiteral("职位")));
        countsAfter = countsText(dialog);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(countsBefore,
             QStringLiteral(
                 "将添加 2 条，更新 0 条，跳过 1 条（其中空行 1 条），无法确定对应的客户 0 条。"));
    QCOMPARE(countsAfter, countsBefore);
    const QStringList first = w.row(QStringLiteral("1"));
    // Cells 1 to 4 are 客户名称, 联系人, 联系方式 and 职位. The remark's text arrives in 职位, with the line
    // break inside it stored as \r\n.
    QCOMPARE(first.mid(1, 4), QStringList({"广州天河明珠贸易有限公司", "张三", "",
                                           "第一行\r\n第二行, 含逗号和\"引号\""}));
    QCOMPARE(first[11], QString());  // 备注
    QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("已导入 2 条，更新 0 条，跳过 1 条"));
}

// "没有表头" makes the heading row a customer; a second column mapped to
// 客户名称 joins the first one, which stays mapped.
void TestImportCommand::noHeadingsAndTwoColumnsInOneField() {
    StartedWindow w;
    ModalScript::queueOpenFile(sample("utf8.csv"));
    QString headingText, counts, firstColumn;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        auto* heading = dialog.findChild<QSpinBox*>(QStringLiteral("HeadingRow"));
        heading->setFocus();
        // One step down from the heading row that was found leads to 没有表头. A real key press takes
        // the way a user does, rather than setting the value directly.
        QTest::keyClick(heading, Qt::Key_Down);
        headingText = heading->text();
        QComboBox* linkman = mappingBox(dialog, 2);
        linkman->setCurrentIndex(linkman->findText(QStringLiteral("客户名称")));
        // Read after the second box has changed, to show that choosing 客户名称 twice does not clear
        // the first choice.
        firstColumn = mappingBox(dialog, 1)->currentText();
        counts = countsText(dialog);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(headingText, QStringLiteral("没有表头"));
    QCOMPARE(firstColumn, QStringLiteral("客户名称"));
    // One more than the 2 customers this file gives with its headings on: the heading row is now
    // record 1.
    QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("已导入 3 条，更新 0 条，跳过 1 条"));
    compareWithSummary(counts, ModalScript::boxes().last().text);
    // Two columns in one field are joined with ； in column order. 联系人 stays empty because its
    // column now feeds 客户名称.
    QCOMPARE(w.row(QStringLiteral("1")).mid(1, 3),
             QStringList({"客户名称；联系人", "", "联系方式"}));
    QCOMPARE(w.row(QStringLiteral("2")).mid(1, 3),
             QStringList({"广州天河明珠贸易有限公司；张三", "", "13800001234"}));
}

void TestImportCommand::duplicatesUpdateExisting() {
    StartedWindow w;
    // The first round fills the empty database. The second reads the same file with
    // DuplicatesUpdate checked, so its 2 customers are found again and updated, and the count
    // stays at 2.
    for (int round = 0; round < 2; ++round) {
        ModalScript::queueOpenFile(sample("gb18030.csv"));
        answerPreview("ImportButton", [round](QDialog& dialog) {
            if (round == 1)
                dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))
                    ->setChecked(true);
        });
        w.form->control<QAction>("ImportAction")->trigger();
    }
    QCOMPARE(ModalScript::boxes().size(), 2);
    QCOMPARE(ModalScript::boxes()[1].text, QStringLiteral("已导入 0 条，更新 2 条，跳过 1 条"));
    QCOMPARE(w.count(), 2);
}

// The list as owners keep it, through the preview: the headings found
// under the title, the two phone columns, 地址 and 微信 into 备注, the
// file's own words with what they become; then the same file again with
// 更新已有记录. Each time the preview's counts are the result's.
void TestImportCommand::ownersListTwice() {
    StartedWindow w;
    const QString owners = sample("owners.xlsx");
    ModalScript::queueOpenFile(owners);
    QString counts;
    QStringList mappings;
    QList<QStringList> words;
    QString statusShown;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("HeadingRow"))->text(),
                 QStringLiteral("表头在第 3 行"));
        for (int c = 1; c <= 12; ++c) mappings << mappingBox(dialog, c)->currentText();
        auto* values = dialog.findChild<QTableWidget*>(QStringLiteral("ValueMapping"));
        for (int r = 0; r < values->rowCount(); ++r) {
            auto* choice = qobject_cast<QComboBox*>(values->cellWidget(r, 3));
            // The columns are the field, the file's word, how many rows have it, and a box with
            // what it becomes. The words are copied before VIP's choice is changed below, so the
            // expected list still has 保持原样 for VIP.
            words << QStringList{values->item(r, 0)->text(), values->item(r, 1)->text(),
                                 values->item(r, 2)->text(), choice->currentText()};
            // The owner's VIP is the program's five stars.
            if (values->item(r, 1)->text() == QStringLiteral("VIP"))
                choice->setCurrentIndex(choice->findText(QStringLiteral("★★★★★")));
        }
        // Row 1 is the second added customer. The 2 skips the leading columns and the 5 is 类型
        // counted from 0 among the fields; the same field is cell 6 of row(), which has one
        // leading cell.
        statusShown = previewOf(dialog, "PreviewAdded")->item(1, 2 + 5)->text();
        counts = countsText(dialog);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(mappings,
             QStringList({"（不导入）", "客户名称", "联系人", "联系方式", "联系方式", "并入备注",
                          "并入备注", "类型", "级别", "备注", "（不导入）", "并入备注"}));
    QCOMPARE(words, QList<QStringList>({{"类型", "已签约", "1", "已成交"},
                                        {"类型", "待回访", "1", "保持原样"},
                                        {"类型", "意向客户", "1", "跟进中"},
                                        {"类型", "流失", "1", "未成交"},
                                        {"级别", "A类", "2", "保持原样"},
                                        {"级别", "B类", "1", "保持原样"},
                                        {"级别", "VIP", "1", "保持原样"}}));
    QCOMPARE(statusShown, QStringLiteral("已成交"));  // 宁波海川电子's 已签约 as it will be stored
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("已导入 5 条，更新 0 条，跳过 1 条"));
    compareWithSummary(counts, ModalScript::boxes()[0].text);
    QCOMPARE(w.row(QStringLiteral("1")).mid(1, 3),
             QStringList({"杭州明远贸易有限公司", "王芳", "13800000000；0571-86012345"}));
    // The remark's own text comes first, although 地址 and 微信 stand in columns to its left. Each
    // merged column follows on a line of its own, led by its heading.
    QCOMPARE(w.row(QStringLiteral("1"))[11],
             QStringLiteral(
                 "老客户介绍\r\n地址：杭州市西湖区文三路1号\r\n微信：wangfang88\r\n业务员：小刘"));
    const QStringList second = w.row(QStringLiteral("2"));
    QCOMPARE(QStringList({second[6], second[10]}), QStringList({"已成交", "★★★★★"}));
    QCOMPARE(w.row(QStringLiteral("3"))[6], QStringLiteral("未成交"));
    QCOMPARE(w.row(QStringLiteral("4"))[6], QStringLiteral("待回访"));

    ModalScript::queueOpenFile(owners);
    QStringList firstUpdate;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        // Checked before the counts and the table are read, because the choice moves the 5 known
        // customers from the skipped to the updated ones.
        dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))->setChecked(true);
        counts = countsText(dialog);
        firstUpdate = previewRow(previewOf(dialog, "PreviewUpdated"), 0).mid(0, 3);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(counts,
             QStringLiteral(
                 "将添加 0 条，更新 5 条，跳过 1 条（其中空行 1 条），无法确定对应的客户 0 条。"));
    // The headings are in row 3, so the first customer is row 4 of the file. The match names the
    // stored record by its 序号 and shows both phone numbers as they were joined by the first
    // import.
    QCOMPARE(firstUpdate,
             QStringList({"4", "序号 1：杭州明远贸易有限公司 王芳 13800000000；0571-86012345",
                          "杭州明远贸易有限公司"}));
    QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("已导入 0 条，更新 5 条，跳过 1 条"));
    compareWithSummary(counts, ModalScript::boxes().last().text);
    QCOMPARE(w.count(), 5);
    // Not chosen this time: the file's VIP is stored as it is.
    QCOMPARE(w.row(QStringLiteral("2"))[10], QStringLiteral("VIP"));
}

// A customer without 联系方式 and another of the same name with one: skipped
// the second time, then each updated on its own record.
void TestImportCommand::sameNamesUpdatedOneByOne() {
    StartedWindow w;
    QStringList counts;
    // Round 0 adds both customers, round 1 leaves the default and skips them as duplicates, round
    // 2 updates them. The count stays at 2 throughout the last two.
    for (int round = 0; round < 3; ++round) {
        ModalScript::queueOpenFile(sample("two_a.csv"));
        answerPreview("ImportButton", [&, round](QDialog& dialog) {
            if (round == 2)
                dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))
                    ->setChecked(true);
            counts << countsText(dialog);
        });
        w.form->control<QAction>("ImportAction")->trigger();
    }
    QCOMPARE(ModalScript::boxes().size(), 3);
    const QStringList summaries = {"已导入 2 条，更新 0 条，跳过 0 条",
                                   "已导入 0 条，更新 0 条，跳过 2 条",
                                   "已导入 0 条，更新 2 条，跳过 0 条"};
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(ModalScript::boxes()[round].text, summaries[round]);
        compareWithSummary(counts[round], summaries[round]);
    }
    QCOMPARE(w.count(), 2);
    // Both customers are called A公司, so an update that went by name alone could write 李四's phone
    // into this record. The empty 联系方式 shows that it did not.
    QCOMPARE(w.row(QStringLiteral("1")).mid(1, 3), QStringList({"A公司", "张三", ""}));
    QCOMPARE(w.row(QStringLiteral("2")).mid(1, 3), QStringList({"A公司", "李四", "13900000000"}));
}

// Two customers entered with the same phone written two ways: a row with
// that phone is listed as "无法确定对应的客户" beside both, and updates neither.
void TestImportCommand::customerThatCannotBeTold() {
    StartedWindow w;
    w.fill({QStringLiteral("甲公司"), QStringLiteral("王"), QStringLiteral("0571-86012345")});
    w.form->records().addCustomer();
    w.fill({QStringLiteral("乙公司"), QStringLiteral("李"), QStringLiteral("057186012345")});
    w.form->records().addCustomer();
    // Kept whole, so that the comparison at the end covers each listed cell and not just the name
    // and phone.
    const QStringList first = w.row(QStringLiteral("1")), second = w.row(QStringLiteral("2"));
    const QString path = w.dir.file(QStringLiteral("phones.csv"));
    {
        // The block ends the file's life before the import opens it: the destructor flushes and
        // closes it, so the reader finds the complete text.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Without their separators the three phones are the same digits, 057186012345, while the
        // name 丙公司 matches neither record. The phone alone therefore points to both customers.
        file.write("公司名称,联系人,手机/电话\n丙公司,赵,0571 8601 2345\n");
    }
    ModalScript::queueOpenFile(path);
    QString counts, tab;
    QStringList listed;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        // With updating chosen, a row that matched a single record would change it, so the
        // unchanged records below really show that the undecided row was left out.
        dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))->setChecked(true);
        counts = countsText(dialog);
        tab = dialog.findChild<QTabWidget*>(QStringLiteral("ImportPreview"))->tabText(3);
        listed = previewRow(previewOf(dialog, "PreviewUndecided"), 0).mid(0, 3);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(tab, QStringLiteral("无法确定对应的客户 1 条"));
    QCOMPARE(listed, QStringList({"2", "序号 1、2 等多条记录", "丙公司"}));
    QCOMPARE(counts,
             QStringLiteral(
                 "将添加 0 条，更新 0 条，跳过 0 条（其中空行 0 条），无法确定对应的客户 1 条。"));
    QCOMPARE(
        ModalScript::boxes().last().text,
        QStringLiteral("已导入 0 条，更新 0 条，跳过 0 条，无法确定对应的客户 1 条（未导入）"));
    // Here the summary does name the undecided rows: its numbers are 0, 0, 0, 1, and the preview's
    // 0, 0, 0, 0, 1 without the blank rows is the same list.
    compareWithSummary(counts, ModalScript::boxes().last().text);
    QCOMPARE(w.count(), 2);
    QCOMPARE(w.row(QStringLiteral("1")), first);
    QCOMPARE(w.row(QStringLiteral("2")), second);
}

// The wheel over the list of mappings scrolls the list and changes no
// mapping; over a box that has the focus it changes that box.
void TestImportCommand::wheelOverTheMappingsScrolls() {
    StartedWindow w;
    ModalScript::queueOpenFile(sample("owners.xlsx"));
    QList<int> before, after;
    int scrolled = 0;
    QString countsBefore, countsAfter, focusedBefore, focusedAfter;
    answerPreview("CancelButton", [&](QDialog& dialog) {
        // Small enough that the twelve mapping boxes do not fit. The check on the scroll bar's
        // maximum below makes sure of it, as a list without a scroll range could not show the
        // difference.
        dialog.resize(760, 520);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        auto* heading = dialog.findChild<QSpinBox*>(QStringLiteral("HeadingRow"));
        // Puts the focus outside the mappings, so that none of their boxes may take the wheel.
        // Focus arrives through events once the window is active, hence the waiting check that
        // follows.
        heading->setFocus();
        QTRY_VERIFY(heading->hasFocus());
        auto* list = dialog.findChild<QScrollArea*>(QStringLiteral("ColumnMappings"));
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        for (int c = 1; c <= 12; ++c) before << mappingBox(dialog, c)->currentIndex();
        countsBefore = countsText(dialog);
        // The box moves as the list scrolls, and turnWheel() works out its centre anew for each
        // turn.
        for (int turn = 0; turn < 3; ++turn) turnWheel(mappingBox(dialog, 2), -15);
        for (int c = 1; c <= 12; ++c) after << mappingBox(dialog, c)->currentIndex();
        scrolled = list->verticalScrollBar()->value();
        countsAfter = countsText(dialog);
        // The wheel must not move the focus to the box either, or the next turn would change its
        // mapping.
        QVERIFY(heading->hasFocus());

        // The same turn over the box with the focus is a choice.
        QComboBox* box = mappingBox(dialog, 12);
        // The wheel is delivered by position, and the last column's box may lie outside the
        // visible part of the list, where the pointer would not reach it.
        list->ensureWidgetVisible(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        focusedBefore = box->currentText();
        // Turned up, towards the earlier entries of the box. The check below asks only that the
        // choice differs, not which one it became.
        turnWheel(box, 15);
        focusedAfter = box->currentText();
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(after, before);
    QVERIFY2(scrolled > 0, "the list scrolled");
    QCOMPARE(countsAfter, countsBefore);
    QCOMPARE(focusedBefore, QStringLiteral("并入备注"));
    QVERIFY(focusedAfter != focusedBefore);
    QCOMPARE(w.count(), 0);
}

void TestImportCommand::cancelInPreviewChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    ModalScript::queueOpenFile(sample("openpyxl.xlsx"));
    answerPreview("CancelButton");
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(w.count(), 1);
    // Cancelling the preview ends without a message, unlike cancelling in the progress dialog,
    // which reports that nothing was changed.
    QVERIFY(ModalScript::boxes().isEmpty());
}

// A long import shows the rows read and the percentage; 取消 there rolls the
// import back and says so.
void TestImportCommand::cancelInTheProgressDialogChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    const QString path = w.dir.file(QStringLiteral("many.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Enough rows that the import is still running when the progress dialog has appeared and
        // the timer has had its turn to press 取消.
        file.write(numberedCustomersCsv(200000));
    }
    ModalScript::queueOpenFile(path);
    answerPreview("ImportButton");
    // The work keeps events flowing: the timer finds the dialog once it shows.
    QString shownLabel, shownPercent;
    // trigger() does not return while the import runs, so the button has to be pressed from a
    // timer that is started beforehand and fires inside that call.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(top);
            // Other top-level windows, a hidden progress dialog and one whose label does not start
            // with 正在导入 are passed over, so the press falls into the import itself.
            if (!dialog || !dialog->isVisible() ||
                !dialog->labelText().startsWith(QStringLiteral("正在导入")))
                continue;
            // Label and percentage are copied before the click, as the dialog may be gone after
            // it. If the timer fires again while it is still visible, the later texts replace
            // these.
            shownLabel = dialog->labelText();
            if (auto* bar = dialog->findChild<QProgressBar*>()) shownPercent = bar->text();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消")) button->click();
        }
    });
    watch.start();
    w.form->control<QAction>("ImportAction")->trigger();
    watch.stop();

    // The pattern wants a number that does not start with 0, so a dialog that never got beyond 已读取
    // 0 行 would fail.
    QVERIFY2(QRegularExpression(QStringLiteral("^正在导入“many.csv”：已读取 [1-9][0-9]* 行$"))
                 .match(shownLabel)
                 .hasMatch(),
             qPrintable(shownLabel));
    QVERIFY2(shownPercent.endsWith(u'%'), qPrintable(shownPercent));
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("导入已取消，数据库没有任何改动。"));
    // Only 已有客户 is left: the rows imported before 取消 are gone again.
    QCOMPARE(w.count(), 1);
}

void TestImportCommand::badFileChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    // No preview answer is queued, because the file is refused before a preview opens. The one box
    // is a warning that gives the reason and says that the database is unchanged.
    ModalScript::queueOpenFile(sample("header_only.xlsx"));
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(
        ModalScript::boxes()[0].text,
        QStringLiteral("“header_only.xlsx”只有表头，没有客户记录可以导入。\n数据库没有任何改动。"));
    QCOMPARE(ModalScript::boxes()[0].icon, BoxIcon::Warning);
    QCOMPARE(w.count(), 1);
}

CORVANE_WIDGET_TEST_MAIN(TestImportCommand)
#include "test_import_command.moc"
