// 导出Excel from the window: the warning without the spreadsheet object, the
// save dialog, the order of the calls, the files written and read back by an
// independent reader, failed saves, the closed list, the pointer, the list's
// position afterwards, and the row limit of .xls sheets.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "../safety/OwnFileTargets.h"
#include "Dialogs.h"
#include "Error.h"
#include "ExportTestSupport.h"
#include "ProgressReporter.h"
#include "SaveDialog.h"
#include "Settings.h"
#include "SpreadsheetApp.h"
#include "UiFixture.h"
#include "WindowSettings.h"
#include "WorkbookWriter.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The twelve column titles in sheet order; expectedRows puts this list first, so it becomes sheet
// row 1. Other places depend on its shape: the expected cell counts use a literal 12, one failure
// case names cell(3,12), and the date column is found as the index of 编辑时间, which is 9. A new or
// moved column has to be carried through to those as well.
const QStringList kHeader{"序号", "客户名称", "联系人",   "联系方式", "职位", "客户渠道",
                          "类型", "企业类别", "行业类别", "编辑时间", "级别", "备注"};

// Compared whole when exportGrid throws it; the box shown after the menu command has a full stop
// added, which that test appends itself.
const QString kClosedList =
    QStringLiteral("FDQuery1: Cannot perform this operation on a closed dataset");

// overrideCursor() returns null when no override is set, so the pointer is tested before its shape
// is read. An override with another shape does not count as the hourglass.
bool hourglassShows() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// What the stand-in spreadsheet objects of one test were asked to do.
struct CallLog {
    // When false, setCell bypasses note(): cells are counted, but neither logged nor matched
    // against failAt. The largest limit case writes 12 * 65,537 = 786,444 cells, which would
    // otherwise each add a string to the log.
    bool keepCells = true;  // note every cell, or only count them
    // Matched as a prefix, so "saveAs" hits whatever the path is, and "cell(1,3)" hits whatever
    // the text is. The closing bracket in a cell prefix keeps column 1 from also matching columns
    // 10 to 12. Empty means that nothing fails.
    QString failAt;         // a call that starts with this throws
    QStringList calls;
    // Holds the calls made while no wait cursor was set. The release never appears here, because
    // the destructor writes to calls directly.
    QStringList callsWithoutHourglass;
    int created = 0;
    int cells = 0;
    // The 1-based sheet row of the latest setCell call, header row included, so a full export of n
    // records leaves n + 1.
    int lastRow = 0;
};

// A spreadsheet object that notes its calls, the release included, and whether
// the hourglass showed at each.
class RecordingApp final : public SpreadsheetApp {
public:
    // The log is shared because the export destroys this object before the test looks at the
    // result; the test's own pointer keeps the entries alive, "release" among them.
    explicit RecordingApp(std::shared_ptr<CallLog> log) : log_(std::move(log)) { ++log_->created; }
    // Written straight to the log and not through note(), which can throw: an exception leaving a
    // destructor would end the program.
    ~RecordingApp() override { log_->calls << QStringLiteral("release"); }

    void newWorkbook() override { note(QStringLiteral("newWorkbook")); }
    void setVisible(bool visible) override {
        note(QStringLiteral("setVisible(%1)").arg(visible ? "true" : "false"));
    }
    // The count goes up before note() can throw, so a cell that is made to fail is still counted.
    void setCell(int row, int column, const QString& text) override {
        ++log_->cells;
        log_->lastRow = row;
        if (log_->keepCells)
            note(QStringLiteral("cell(%1,%2)=%3").arg(row).arg(column).arg(text));
        else if (!hourglassShows())
            log_->callsWithoutHourglass << QStringLiteral("cell(%1,%2)").arg(row).arg(column);
    }
    void saveAs(const QString& path) override { note(QStringLiteral("saveAs ") + path); }
    void closeWorkbook(bool saveChanges) override {
        note(QStringLiteral("closeWorkbook(%1)").arg(saveChanges ? "true" : "false"));
    }
    void quit() override { note(QStringLiteral("quit")); }

private:
    // The call is logged before the throw, so a failed call is the last entry ahead of "release".
    // The check for an empty failAt is needed because every string starts with the empty string.
    void note(const QString& call) {
        log_->calls << call;
        if (!hourglassShows()) log_->callsWithoutHourglass << call;
        if (!log_->failAt.isEmpty() && call.startsWith(log_->failAt))
            throw Error(QStringLiteral("电子表格程序拒绝了：") + call);
    }

    std::shared_ptr<CallLog> log_;
};

// The real writer, slowed down so that an export lasts longer than the half
// second after which the progress dialog shows.
class SlowWriter final : public SpreadsheetApp {
public:
    void newWorkbook() override { real_.newWorkbook(); }
    void setVisible(bool visible) override { real_.setVisible(visible); }
    void setCell(int row, int column, const QString& text) override {
        // Sleeps once per row and not once per cell. With 3,000 records and the header that is at
        // least 3,001 * 0.4 ms, about 1.2 s, whatever the speed of the machine.
        if (column == 1) QThread::usleep(400);
        real_.setCell(row, column, text);
    }
    void saveAs(const QString& path) override { real_.saveAs(path); }
    void closeWorkbook(bool saveChanges) override { real_.closeWorkbook(saveChanges); }
    void quit() override { real_.quit(); }
    // Has to be passed on like the other calls: the progress callback is of use only to the writer
    // that does the saving, and that is real_, not this wrapper.
    void setSaveProgress(SaveProgress progress) override {
        real_.setSaveProgress(std::move(progress));
    }

private:
    WorkbookWriter real_;
};

// Replaces the factory until cleanup() resets it. Each export gets a new RecordingApp, but all of
// them write to the one log returned here, so created and calls add up over several exports in a
// test. The factory holds its own reference to the log.
std::shared_ptr<CallLog> installRecorder(bool keepCells = true, const QString& failAt = {}) {
    auto log = std::make_shared<CallLog>();
    log->keepCells = keepCells;
    log->failAt = failAt;
    setSpreadsheetFactoryForTesting([log] { return std::make_unique<RecordingApp>(log); });
    return log;
}

// The calls of a complete export of `rows` (header first) saved to `path`.
QStringList completeExport(const Grid& rows, const QString& path) {
    // Grid indexes start at 0 and sheet cells at 1, so rows[0][0] is expected as cell(1,1), and
    // the last column of the second record, rows[2][11], as cell(3,12). The closing "release"
    // comes from the recorder's destructor, after quit.
    QStringList calls{"newWorkbook", "setVisible(false)"};
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            calls << QStringLiteral("cell(%1,%2)=%3").arg(r + 1).arg(c + 1).arg(rows[r][c]);
    calls << QStringLiteral("saveAs ") + path << "closeWorkbook(false)"
          << "quit"
          << "release";
    return calls;
}

// The window with customers added through 添加 and then listed by 刷新, newest
// first; the remark carries an emoji.
struct ListedWindow : StartedWindow {
    explicit ListedWindow(const QStringList& names) {
        for (const QString& name : names) {
            // The contact is left empty and the phone number starts with a zero on purpose: the
            // workbook test checks that the first stays blank and that the second is stored as
            // text.
            fill({name, QString(), QStringLiteral("0123")});
            form->setControlText(form->control<QPlainTextEdit>("Memo_BeiZhu"),
                                 name + QStringLiteral(" 备注😀"));
            form->records().addCustomer();
        }
        // Runs even when there are no names. The list is then open with zero records, which
        // exports as a header alone, whereas a list that was never refreshed is closed and makes
        // the export throw.
        form->records().refreshList();
    }

    // Header and records, each record as the table holds it, in the list's order.
    Grid expectedRows() {
        // Only the keys and their order come from the list (column 0); the other values are
        // fetched by key. A list that showed wrong text would therefore not make the expected rows
        // wrong in the same way.
        Grid rows{kHeader};
        for (int r = 0; r < form->customerList()->recordCount(); ++r)
            rows << row(form->customerList()->text(r, 0));
        return rows;
    }
};

// Customers 1 to `count` with a name each, inserted with one statement.
void insertCustomers(MainWindow& form, int count) {
    // The count is bound as text, so the cast is what makes the comparison with i a numeric one.
    // The recursion adds i + 1 while i is below the count: 3 gives 1, 2, 3. The starting row is
    // always produced, so a count of 0 would still insert one customer. The list is not refreshed
    // here; callers do that afterwards.
    form.customerConnection().execSQL(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "CAST(? AS integer)) "
                       "INSERT INTO MyTable(客户名称, 类型) SELECT '客户' || i, '跟进中' FROM n"),
        {QString::number(count)});
}

}  // namespace

// Qt Test runs init() and cleanup() around every data row, so each row has its own folder, script
// of dialog answers and spreadsheet factory. A test queues its answers before it starts the
// export, because the export asks for them while it runs.
class TestExportCommand : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> out_;  // where the exports go

    QString outPath(const QString& name) const { return out_->filePath(name); }

private slots:
    void init() {
        ModalScript::begin();
        out_ = std::make_unique<QTemporaryDir>();
        QVERIFY(out_->isValid());
    }
    // The results are gathered first and checked last. A failing QVERIFY2 or QCOMPARE returns at
    // once, so a check placed earlier would skip the resetting below it and let one test's
    // leftovers disturb the next. The answer counts are read before ModalScript::end() for the
    // same reason of order.
    void cleanup() {
        // Drops the recorder or failing factory of this test, so that tests which install none run
        // with the real writer.
        setSpreadsheetFactoryForTesting({});
        // Noted before the loop below empties the cursor stack; afterwards a leftover hourglass
        // could no longer be told from a proper ending.
        const bool hourglassStayed = QGuiApplication::overrideCursor() != nullptr;
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        out_.reset();
        const int unused = ModalScript::unusedAnswers();
        const int unanswered = ModalScript::unansweredQuestions();
        ModalScript::end();
        QVERIFY2(!hourglassStayed, "the hourglass stayed");
        QCOMPARE(unused, 0);
        QCOMPARE(unanswered, 0);
    }

    // --- Without the spreadsheet object ---

    void warnsWhenTheObjectCannotBeCreated_data() {
        QTest::addColumn<int>("failure");
        QTest::newRow("creation fails with our error") << 0;
        QTest::newRow("creation fails with another exception") << 1;
        QTest::newRow("no object comes back") << 2;
    }

    void warnsWhenTheObjectCannotBeCreated() {
        QFETCH(int, failure);
        // Three ways of having no object: the program's own Error, a foreign std::exception, and a
        // null pointer without any exception. All three must end in the same warning, so the
        // export has to catch more than Error and also test the pointer.
        setSpreadsheetFactoryForTesting([failure]() -> std::unique_ptr<SpreadsheetApp> {
            if (failure == 0) throw Error(QStringLiteral("没有注册的电子表格程序"));
            if (failure == 1) throw std::runtime_error("class not registered");
            return nullptr;
        });
        ListedWindow w({"甲"});
        // false is the answer for a missing spreadsheet object only; a cancelled dialog, a 否 and a
        // refused target all give true. No save answer is queued, since the dialog must not open
        // at all.
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 false);
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().constFirst();
        QCOMPARE(box.text, QStringLiteral("Excel没有正确安装！"));
        QCOMPARE(box.caption, QStringLiteral("警告"));
        QCOMPARE(box.icon, BoxIcon::None);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(ModalScript::saveDialogs().isEmpty());
        QCOMPARE(filesIn(out_->path()), QStringList());
    }

    void menuCommandShowsTheWarningAndNothingElse() {
        setSpreadsheetFactoryForTesting([]() -> std::unique_ptr<SpreadsheetApp> {
            throw Error(QStringLiteral("没有注册的电子表格程序"));
        });
        StartedWindow w;  // the list is still closed: the warning comes first
        // With the list closed, an export that got as far as reading records would report the
        // closed dataset. Seeing the Excel warning alone shows that the object is created before
        // the list is looked at.
        w.form->control<QAction>("Excel1")->trigger();
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().constFirst().text, QStringLiteral("Excel没有正确安装！"));
        QVERIFY(ModalScript::saveDialogs().isEmpty());
    }

    // --- The dialog ---

    void cancelWritesNothingAndSendsNoQuit_data() {
        QTest::addColumn<bool>("listOpen");
        QTest::newRow("list open") << true;
        QTest::newRow("list closed, after a first start") << false;
    }

    void cancelWritesNothingAndSendsNoQuit() {
        QFETCH(bool, listOpen);
        const auto log = installRecorder();
        StartedWindow w;
        if (listOpen) w.form->records().refreshList();
        // An empty optional stands for pressing cancel in the save dialog.
        ModalScript::queueSaveFile(std::nullopt);
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        QCOMPARE(log->created, 1);
        // The object exists before the dialog opens, hence one creation, but it is asked for
        // nothing until a path is chosen. Cancelling therefore leaves only the release, without a
        // workbook to close or a quit.
        QCOMPARE(log->calls, QStringList{"release"});
        QVERIFY(ModalScript::boxes().isEmpty());
        // Nothing exported yet: the dialog starts in the documents folder.
        QCOMPARE(ModalScript::saveDialogs(),
                 QStringList{QDir(WindowSettings::exportFolder()).filePath("导出数据|xls")});
        QVERIFY(!WindowSettings::exportFolder().startsWith(out_->path()));
    }

    void cancelWithTheRealWriterLeavesNoFile() {
        ListedWindow w({"甲", "乙"});
        ModalScript::queueSaveFile(std::nullopt);
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        QCOMPARE(filesIn(out_->path()), QStringList());
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void dialogOpensWithTheInitialNameEveryTime() {
        const auto log = installRecorder();
        ListedWindow w({"甲"});
        ModalScript::queueSaveFile(outPath("第一次.xls"));
        w.form->exporting().exportToSpreadsheet();
        // The dialog keeps the chosen path after an export. The next opening must put the initial
        // name back, or the second dialog would start with 第一次.xls.
        QCOMPARE(w.form->control<SaveDialog>("SaveDialog1")->fileName(), outPath("第一次.xls"));
        ModalScript::queueSaveFile(outPath("客户"));  // typed without an extension
        w.form->exporting().exportToSpreadsheet();
        ModalScript::queueSaveFile(std::nullopt);
        w.form->exporting().exportToSpreadsheet();
        // The first time in the default folder, then in the folder last
        // exported to, always with the initial name.
        const QStringList dialogs = ModalScript::saveDialogs();
        QCOMPARE(dialogs.size(), 3);
        QVERIFY(dialogs[0].endsWith("/导出数据|xls"));
        QVERIFY(!dialogs[0].startsWith(out_->path()));
        QCOMPARE(dialogs[1], outPath("导出数据|xls"));
        QCOMPARE(dialogs[2], outPath("导出数据|xls"));
        QCOMPARE(SaveDialog::nameFilters(w.form->control<SaveDialog>("SaveDialog1")->filter()),
                 (QStringList{"Excel 97-2003 工作簿 (*.xls)", "Excel 工作簿 (*.xlsx)"}));
        // The cancelled third export counts too, as its object was created before the dialog was
        // answered.
        QCOMPARE(log->created, 3);
        QVERIFY(log->calls.contains("saveAs " + outPath("第一次.xls")));
        QVERIFY(log->calls.contains("saveAs " + outPath("客户.xls")));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // --- The calls, in order ---

    void callsComeInTheirOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two records") << QStringList{"先加的", "后加的"};
        QTest::newRow("no records: the header alone") << QStringList{};
    }

    void callsComeInTheirOrder() {
        QFETCH(QStringList, names);
        const auto log = installRecorder();
        ListedWindow w(names);
        const Grid rows = w.expectedRows();
        QCOMPARE(rows.size(), names.size() + 1);
        if (!names.isEmpty()) QCOMPARE(rows[1][1], names.last());  // newest first
        const QString path = outPath("导出数据.xls");
        ModalScript::queueSaveFile(path);
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        QCOMPARE(log->calls, completeExport(rows, path));
        // The header gives 12 cells and each record another 12: 36 for two records, 12 for none.
        QCOMPARE(log->cells, 12 + 12 * int(names.size()));
        // The hourglass shows from after the hide to the release.
        QCOMPARE(log->callsWithoutHourglass, (QStringList{"newWorkbook", "setVisible(false)"}));
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void failedCallEndsTheExportWithoutQuit_data() {
        QTest::addColumn<QString>("failAt");
        // Each value is a prefix that picks one call. The record case needs at least two records,
        // because cell(3,12) is the last cell of the second one; the test lists three.
        QTest::newRow("new workbook") << "newWorkbook";
        QTest::newRow("hide") << "setVisible";
        QTest::newRow("header cell") << "cell(1,3)";
        QTest::newRow("record cell") << "cell(3,12)";
        QTest::newRow("save") << "saveAs";
        QTest::newRow("close") << "closeWorkbook";
    }

    void failedCallEndsTheExportWithoutQuit() {
        QFETCH(QString, failAt);
        const auto log = installRecorder(true, failAt);
        ListedWindow w({"甲", "乙", "丙"});
        const QString path = outPath("导出数据.xls");
        const QStringList whole = completeExport(w.expectedRows(), path);
        ModalScript::queueSaveFile(path);
        QString message;
        try {
            w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                           QStringLiteral("导出数据"));
        } catch (const Error& e) {
            message = e.message();
        }
        // The text must come from the recorder, with the chosen call right after it. This rules
        // out that some other error ended the export.
        QVERIFY2(message.startsWith(QStringLiteral("电子表格程序拒绝了：") + failAt),
                 qPrintable(message));
        const auto failed = std::find_if(whole.begin(), whole.end(), [&](const QString& call) {
            return call.startsWith(failAt);
        });
        // Must hold before the next line, since failed + 1 is not valid on an end iterator.
        QVERIFY(failed != whole.end());
        // The range is half open, so failed + 1 keeps the failing call itself. For "setVisible"
        // the expected log is newWorkbook, setVisible(false), release; for "cell(1,3)" it is the
        // first two calls, three header cells and the release.
        QStringList expected(whole.begin(), failed + 1);
        expected << "release";  // and no quit
        QCOMPARE(log->calls, expected);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void failedCallFromTheMenuReachesTheDefaultHandler() {
        const auto log = installRecorder(true, "saveAs");
        ListedWindow w({"甲"});
        ModalScript::queueSaveFile(outPath("导出数据.xls"));
        // No try block here: triggered from the menu, the same Error does not reach the test but
        // ends up as a critical box with the application's title.
        w.form->control<QAction>("Excel1")->trigger();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().constFirst();
        QCOMPARE(box.text, withClosingDot(QStringLiteral("电子表格程序拒绝了：saveAs ") +
                                          outPath("导出数据.xls")));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QCOMPARE(box.caption, applicationTitle());
        QVERIFY(!log->calls.contains("quit"));
    }

    // --- Files, read back by an independent reader ---

    void writesTheListIntoAWorkbook_data() {
        QTest::addColumn<QStringList>("names");
        // chosen is what the dialog returns, saved the file name expected in the folder. They
        // differ only for the name without an extension, which gets .xls.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("format");
        // Emoji lie outside the basic Unicode plane and take two UTF-16 units each, and the quotes
        // and apostrophe are characters that SQL or a file format may treat specially. All must
        // come back unchanged.
        const QStringList names{"山田太郎😀🎉", "客户乙", "O'Neil \"Ltd\""};
        QTest::newRow("xls") << names << "导出数据.xls"
                             << "导出数据.xls"
                             << "xls";
        QTest::newRow("name without extension") << names << "客户"
                                                << "客户.xls"
                                                << "xls";
        QTest::newRow("xlsx") << names << "导出数据.xlsx"
                              << "导出数据.xlsx"
                              << "xlsx";
        QTest::newRow("no records: header alone") << QStringList{} << "导出数据.xls"
                                                  << "导出数据.xls"
                                                  << "xls";
    }

    void writesTheListIntoAWorkbook() {
        QFETCH(QStringList, names);
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QFETCH(QString, format);
        ListedWindow w(names);
        const Grid rows = w.expectedRows();
        if (!names.isEmpty()) {
            QCOMPARE(rows[1][1], names.last());
            QCOMPARE(rows[1][2], QString());  // 联系人 left empty
            QCOMPARE(rows[1][3], QStringLiteral("0123"));
        }
        ModalScript::queueSaveFile(outPath(chosen));
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        QCOMPARE(filesIn(out_->path()), QStringList{saved});

        const ReadBack book = readWorkbook(outPath(saved));
        // Checked first, so that an unreadable file is reported with the reader's own reason and
        // not as a difference in format or row count.
        QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
        QCOMPARE(book.format, format);
        QCOMPARE(book.sheets, QStringList{"Sheet1"});
        QCOMPARE(book.rows.size(), rows.size());
        const QString mismatch = gridMismatch(book.rows, rows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Keys are numbers and edit times dates; every other cell is text.
        QStringList typed;
        const qsizetype editTime = kHeader.indexOf(QStringLiteral("编辑时间"));
        // Positions are "row,column" counted from 0, with the header as row 0. Three records give
        // 1,0 1,9 2,0 2,9 3,0 3,9. As the comparison is exact, a phone number such as 0123 stored
        // as a number would fail here.
        for (qsizetype r = 1; r < rows.size(); ++r)
            typed << QStringLiteral("%1,0").arg(r) << QStringLiteral("%1,%2").arg(r).arg(editTime);
        QCOMPARE(book.nonText, typed);
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // An existing file is replaced only after 是; a typed name is asked
    // about as well, with the extension the save gives it.
    void replacesAnExistingFileOnlyAfterYes_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("是") << true;
        QTest::newRow("否") << false;
    }
    void replacesAnExistingFileOnlyAfterYes() {
        QFETCH(bool, yes);
        ListedWindow w({"甲", "乙"});
        const QString path = outPath("导出数据.xls");
        // Plain bytes and not a workbook, so an untouched file and a replaced one cannot be
        // confused.
        writeFile(path, "an earlier export");
        // The existing file is 导出数据.xls while the typed name has no extension. The question can
        // appear only if the extension is added before looking for an existing file.
        ModalScript::queueSaveFile(outPath("导出数据"));  // typed without .xls
        ModalScript::queueButton(yes ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().text,
                 QStringLiteral("导出数据.xls 已存在，要替换它吗？"));
        QCOMPARE(ModalScript::boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(filesIn(out_->path()), QStringList{"导出数据.xls"});
        if (!yes) {
            QCOMPARE(fileBytes(path), QByteArray("an earlier export"));
            return;
        }
        const QString mismatch = readBackMismatch(readWorkbook(path), w.expectedRows());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // 导出Excel aimed at any of the program's own files, by its path or by a
    // second path to it, is refused with a warning; every file keeps its bytes.
    void neverWritesOverTheProgramsOwnFiles() {
        ListedWindow w({"甲"});
        OwnFileTargets own(w.dir.path());
        // The boxes pile up over the loop, so they are cleared for each target to keep the count
        // at one. After every attempt all of the files are compared, not just the one aimed at,
        // and the label names the target that did harm.
        for (const OwnFileTarget& target : own.targets()) {
            ModalScript::boxes().clear();
            ModalScript::queueSaveFile(target.path);
            QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                    QStringLiteral("导出数据")),
                     true);
            QCOMPARE(ModalScript::boxes().size(), 1);
            QCOMPARE(ModalScript::boxes().first().text,
                     QStringLiteral("不能保存到 Corvane 自己正在使用的文件：") +
                         QFileInfo(target.path).fileName());
            QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::Warning);
            QVERIFY2(own.unchanged(), qPrintable(target.label));
        }
    }

    void failedSaveKeepsTheOldFile_data() {
        QTest::addColumn<bool>("missingFolder");
        QTest::newRow("write-protected folder") << false;
        QTest::newRow("folder that does not exist") << true;
    }

    void failedSaveKeepsTheOldFile() {
        QFETCH(bool, missingFolder);
        ListedWindow w({"甲", "乙"});
        const QByteArray earlier = "an earlier export that must survive";
        const QString path =
            missingFolder ? outPath("没有这个文件夹/导出数据.xls") : outPath("导出数据.xls");
        if (!missingFolder) writeFile(path, earlier);
        ModalScript::queueSaveFile(path);
        // Only the existing file brings up the replace question. Queueing a 是 for the missing
        // folder would leave an unused answer, which cleanup() reports as a failure.
        if (!missingFolder) ModalScript::queueButton(QMessageBox::Yes);
        QString message;
        {
            // The protection lives in this block only, so it is gone before the folder is examined
            // and before cleanup() removes it. It starts after the old file was written, which
            // would not work the other way round.
            std::optional<WriteProtectedFolder> readOnly;
            if (!missingFolder) readOnly.emplace(out_->path());
            try {
                w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                               QStringLiteral("导出数据"));
            } catch (const Error& e) {
                message = e.message();
            }
        }
        QVERIFY2(!message.isEmpty(), "the save did not fail");
        QVERIFY2(message.contains(path), qPrintable(message));
        if (missingFolder) {
            QCOMPARE(filesIn(out_->path()), QStringList());
        } else {
            QCOMPARE(fileBytes(path), earlier);
            // The listing also catches a partly written or temporary file left beside the old one.
            QCOMPARE(filesIn(out_->path()), QStringList{"导出数据.xls"});
        }
        QCOMPARE(ModalScript::boxes().size(), missingFolder ? 0 : 1);  // 替换? 是
    }

    // --- The closed list ---

    void closedListFailsAndSavesNothing() {
        const auto log = installRecorder();
        StartedWindow w;
        QVERIFY(!w.form->customerList()->isOpen());
        ModalScript::queueSaveFile(outPath("导出数据.xls"));
        QString message;
        try {
            w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                           QStringLiteral("导出数据"));
        } catch (const Error& e) {
            message = e.message();
        }
        QCOMPARE(message, kClosedList);
        // The closed list is noticed after the workbook was created and hidden but before the
        // first cell. As with any failed call there is no quit, only the release.
        QCOMPARE(log->calls, (QStringList{"newWorkbook", "setVisible(false)", "release"}));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    void closedListFromTheMenuShowsTheError() {
        StartedWindow w;  // the real writer
        ModalScript::queueSaveFile(outPath("导出数据.xls"));
        w.form->control<QAction>("Excel1")->trigger();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().constFirst();
        QCOMPARE(box.text, kClosedList + QLatin1Char('.'));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QCOMPARE(box.caption, applicationTitle());
        // Here the real writer is at work, so an empty folder shows that a failed export creates
        // no file at the chosen path.
        QCOMPARE(filesIn(out_->path()), QStringList());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!w.form->customerList()->isOpen());
    }

    // --- Progress, cancel and the status bar ---

    // A long export shows its percentage and 取消; 取消 leaves the old file at
    // the path as it was and no new file in the folder.
    void cancelInTheProgressDialogKeepsTheOldFile() {
        setSpreadsheetFactoryForTesting([] { return std::make_unique<SlowWriter>(); });
        StartedWindow w;
        insertCustomers(*w.form, 3000);
        w.form->records().refreshList();
        const QString path = outPath("客户.xls");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old workbook");
        }
        QString shownPercent;
        // Armed before the export because exportToSpreadsheet() returns only when the export is
        // over; the timer can fire in between only while the export processes events. With the
        // dialog due after half a second it fires at about 0.8 s, inside the 1.2 s or more that
        // SlowWriter takes for 3,001 rows.
        QTimer::singleShot(ProgressReporter::kShowAfterMs + 300, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                if (auto* bar = dialog->findChild<QProgressBar*>()) shownPercent = bar->text();
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("取消")) button->click();
            }
        });
        ModalScript::queueSaveFile(path);
        ModalScript::queueButton(QMessageBox::Yes);  // replace the old workbook
        w.form->exporting().exportToSpreadsheet();
        // Stays empty if the timer found no visible progress dialog, so this also fails when the
        // dialog never appeared.
        QVERIFY2(shownPercent.endsWith('%'), qPrintable(shownPercent));
        QCOMPARE(filesIn(out_->path()), QStringList{"客户.xls"});
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the old workbook"));
        // Cancelling is not an error: exportToSpreadsheet() returns normally and only the status
        // bar mentions it. The one box is the earlier replace question.
        QCOMPARE(w.form->panelText(1), QStringLiteral("已取消导出"));
        QCOMPARE(ModalScript::boxes().size(), 1);  // 替换? 是
    }

    // The grid's current row moves twice (first, then last record), not once
    // per record; the status bar says what was written where.
    void exportMovesTheGridOnceAndSaysWhatItWrote() {
        ListedWindow w({"甲", "乙", "丙", "丁", "戊"});
        QTableView* grid = w.form->control<QTableView>("DBGrid1");
        // Connected after the list was filled and before the export, so it counts only the moves
        // made by the export itself.
        QSignalSpy moves(grid->selectionModel(), &QItemSelectionModel::currentChanged);
        ModalScript::queueSaveFile(outPath("五位客户.xlsx"));
        w.form->exporting().exportToSpreadsheet();
        QVERIFY2(moves.size() <= 2, qPrintable(QString::number(moves.size())));
        // Rows count from 0, so 4 is the last of the five records.
        QCOMPARE(grid->currentIndex().row(), 4);
        QCOMPARE(w.form->panelText(1), QStringLiteral("已导出 5 条记录到 五位客户.xlsx"));
        QVERIFY(QFileInfo(outPath("五位客户.xlsx")).size() > 0);
        QVERIFY(ModalScript::boxes().isEmpty());
        // The folder is remembered in Corvane.ini, which stays its owner's only.
        QCOMPARE(WindowSettings::exportFolder(), out_->path());
        // In QFileDevice::Permissions the mask 0x0077 covers the read, write and execute bits of
        // group and others. The owner and user bits lie above it and are ignored.
        QCOMPARE(QFile::permissions(Settings::iniPath()) & 0x0077, QFileDevice::Permissions());
    }

    // --- The list afterwards ---

    void leavesTheLastRecordCurrentAndTheCountText_data() {
        QTest::addColumn<bool>("realWriter");
        QTest::newRow("recording object") << false;
        QTest::newRow("real writer") << true;
    }

    void leavesTheLastRecordCurrentAndTheCountText() {
        QFETCH(bool, realWriter);
        if (!realWriter) installRecorder();
        ListedWindow w({"甲", "乙", "丙", "丁"});
        w.add("刷新后才列出");  // stored, listed by the refresh and counted
        QCOMPARE(w.form->panelText(0), QStringLiteral("共5"));
        QCOMPARE(w.form->customerList()->recordCount(), 5);
        // Starts in the middle of the list, so that ending on the last record can only be the work
        // of the export.
        w.form->customerList()->setRecNo(2);
        ModalScript::queueSaveFile(outPath("导出数据.xls"));
        QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                QStringLiteral("导出数据")),
                 true);
        // recNo counts from 0. The list runs newest first, so the last of the five records is the
        // one added first, 甲.
        QCOMPARE(w.form->customerList()->recNo(), 4);
        QCOMPARE(w.form->customerList()->fieldText(QStringLiteral("客户名称")),
                 QStringLiteral("甲"));
        QCOMPARE(w.form->control<QTableView>("DBGrid1")->currentIndex().row(), 4);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共5"));
    }

    // --- The row limit of .xls sheets ---

    void xlsSheetLimit_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        // A .xls sheet has 65,536 rows and the header takes one, so 65,535 records just fit and
        // 65,536 are one too many. A name without an extension is saved as .xls and falls under
        // the same limit; .XLSX shows that the case of the extension does not matter.
        QTest::newRow("65,536 records as .xls") << 65536 << "导出数据.xls" << false;
        QTest::newRow("65,536 records, name without extension") << 65536 << "导出数据" << false;
        QTest::newRow("65,535 records as .xls") << 65535 << "导出数据.xls" << true;
        QTest::newRow("65,536 records as .xlsx") << 65536 << "导出数据.xlsx" << true;
        QTest::newRow("65,536 records as .XLSX") << 65536 << "导出数据.XLSX" << true;
    }

    void xlsSheetLimit() {
        QFETCH(int, records);
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        const auto log = installRecorder(false);
        StartedWindow w;
        insertCustomers(*w.form, records);
        w.form->records().refreshList();
        QCOMPARE(w.form->customerList()->recordCount(), records);
        ModalScript::queueSaveFile(outPath(chosen));
        QString message;
        try {
            QCOMPARE(w.form->exporting().exportGrid(w.form->control<QTableView>("DBGrid1"),
                                                    QStringLiteral("导出数据")),
                     true);
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY(!QGuiApplication::overrideCursor());
        // Holds for accepted and refused exports alike. With cells only counted, setCell still
        // adds any cell written without the hourglass, so one such cell would show up here.
        QCOMPARE(log->callsWithoutHourglass, (QStringList{"newWorkbook", "setVisible(false)"}));
        if (accepted) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(log->cells, 12 * (records + 1));
            QCOMPARE(log->lastRow, records + 1);
            // mid(2) skips newWorkbook and setVisible(false). The cells are not in the log, so
            // saveAs follows directly. The accepted cases all carry an extension, so the saved
            // path equals the chosen one.
            QCOMPARE(log->calls.mid(2), (QStringList{"saveAs " + outPath(chosen),
                                                     "closeWorkbook(false)", "quit", "release"}));
            QCOMPARE(w.form->customerList()->recNo(), records - 1);
        } else {
            QCOMPARE(message,
                     QStringLiteral("导出失败：.xls 工作表最多只能容纳 65536 行（表头 1 行 + 65535 "
                                    "条记录），当前列表有 65536 条记录。请将文件名改为以 .xlsx "
                                    "结尾后再导出"));
            // No cell at all may be written: the row count has to be compared with the limit
            // before the first row and not on reaching it.
            QCOMPARE(log->cells, 0);
            QCOMPARE(log->calls, (QStringList{"newWorkbook", "setVisible(false)", "release"}));
        }
        // Empty even for accepted exports, because the recorder only notes saveAs and writes no
        // file.
        QCOMPARE(filesIn(out_->path()), QStringList());
    }
};

// Supplies main() with the application object that the widgets need. The .moc file included after
// it is required because a class with Q_OBJECT is defined in this .cpp file and not in a header.
QTEST_MAIN(TestExportCommand)
#include "test_export_command.moc"
