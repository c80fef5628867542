// The spreadsheet application as the export command sees it: its factory seam,
// the order its calls must keep, and which format a path asks for.
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "Error.h"
#include "ExportTestSupport.h"
#include "SpreadsheetApp.h"
#include "WorkbookWriter.h"

using namespace corvane;
using namespace corvane::test;

using Steps = std::function<void(SpreadsheetApp&)>;
// Checks the application's interface more than its files: which class the factory hands out, how a
// path selects the format, how long texts are cut and which calls are refused. The tests for
// refused calls carry their steps as functions in the test data, which is why Steps is registered
// as a metatype. The factory is shared by the whole process, so cleanup() puts the default back
// after each test. The last tests save real workbooks, to see what closing does and that one
// workbook can be saved more than once.
Q_DECLARE_METATYPE(Steps)

namespace {

// Does nothing at all: the factory test only asks whether an object of this type comes back.
class StandInApp : public SpreadsheetApp {
public:
    void newWorkbook() override {}
    void setVisible(bool) override {}
    void setCell(int, int, const QString&) override {}
    void saveAs(const QString&) override {}
    void closeWorkbook(bool) override {}
    void quit() override {}
};

}  // namespace

class SpreadsheetAppTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() {
        setSpreadsheetFactoryForTesting({});
        dir_.reset();
    }

    // These paths are only looked at as texts; no file needs to exist.
    void choosesTheFormatBySuffix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("xlsx");
        QTest::newRow("xlsx") << QStringLiteral("/home/u/导出数据.xlsx") << true;
        QTest::newRow("upper case") << QStringLiteral("/home/u/导出数据.XLSX") << true;
        QTest::newRow("mixed case") << QStringLiteral("C:/报表/a.XlSx") << true;
        QTest::newRow("xls") << QStringLiteral("/home/u/导出数据.xls") << false;
        QTest::newRow("no suffix") << QStringLiteral("/home/u/导出数据") << false;
        // Only the end of the file name counts: neither ".xlsx" before another suffix nor one in a
        // folder's name selects the format. Whatever is not .xlsx, a path without suffix included,
        // is saved as .xls.
        QTest::newRow("xlsx not last") << QStringLiteral("/home/u/a.xlsx.bak") << false;
        QTest::newRow("folder named .xlsx") << QStringLiteral("/home/u.xlsx/a.xls") << false;
        QTest::newRow("xlsm") << QStringLiteral("/home/u/a.xlsm") << false;
    }

    void choosesTheFormatBySuffix() {
        QFETCH(QString, path);
        QFETCH(bool, xlsx);
        QCOMPARE(isXlsxPath(path), xlsx);
    }

    void cutsLongTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // One character but two UTF-16 units, and lengths here count units.
        const QString pair = QString::fromUtf16(u"😀");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("at the limit")
            << QString(kMaxCellTextLength, QLatin1Char('a')) << kMaxCellTextLength;
        QTest::newRow("one more") << QString(kMaxCellTextLength + 1, QLatin1Char('a'))
                                  << kMaxCellTextLength;
        // The limit falls between the halves of the pair, so both go and the result is one unit
        // short of the limit.
        QTest::newRow("pair across the limit")
            << QString(kMaxCellTextLength - 1, QLatin1Char('a')) + pair << kMaxCellTextLength - 1;
        // The first pair ends exactly at the limit and is kept; the second is dropped whole.
        // Shortening the text whenever a pair stands near the limit would fail here.
        QTest::newRow("pair just inside")
            << QString(kMaxCellTextLength - 2, QLatin1Char('a')) + pair + pair
            << kMaxCellTextLength;
    }

    void cutsLongTexts() {
        QFETCH(QString, text);
        QFETCH(int, length);
        const QString cut = limitCellText(text);
        QCOMPARE(cut.size(), length);
        // The cut may only take from the end and change nothing before it.
        QVERIFY(text.startsWith(cut));
    }

    void testsCanReplaceTheApplication() {
        auto real = createSpreadsheetApp();
        QVERIFY(dynamic_cast<WorkbookWriter*>(real.get()));

        setSpreadsheetFactoryForTesting([] { return std::make_unique<StandInApp>(); });
        auto standIn = createSpreadsheetApp();
        QVERIFY(dynamic_cast<StandInApp*>(standIn.get()));

        // A lambda that only throws would be deduced to return void, so the return type is spelled
        // out to fit the factory. The Error it throws must reach the caller of
        // createSpreadsheetApp().
        setSpreadsheetFactoryForTesting(
            []() -> std::unique_ptr<SpreadsheetApp> { throw Error(QStringLiteral("没有安装")); });
        QVERIFY_THROWS_EXCEPTION(Error, createSpreadsheetApp());

        // A factory that returns null must also end in an Error, since callers use the result
        // without testing it.
        setSpreadsheetFactoryForTesting([] { return std::unique_ptr<SpreadsheetApp>(); });
        QVERIFY_THROWS_EXCEPTION(Error, createSpreadsheetApp());

        // An empty function brings back the default factory.
        setSpreadsheetFactoryForTesting({});
        auto again = createSpreadsheetApp();
        QVERIFY(dynamic_cast<WorkbookWriter*>(again.get()));
    }

    void startsHidden() {
        // Built directly, because the test asks WorkbookWriter itself for isVisible().
        WorkbookWriter app;
        QVERIFY(!app.isVisible());
        app.setVisible(true);
        QVERIFY(app.isVisible());
    }

    void refusesCallsOutOfTurn_data() {
        // `before` has to succeed and `failing` has to throw an Error. Both get the same
        // application.
        QTest::addColumn<Steps>("before");
        QTest::addColumn<Steps>("failing");
        const Steps nothing = [](SpreadsheetApp&) {};
        const Steps workbook = [](SpreadsheetApp& app) { app.newWorkbook(); };
        // Leaves B2 as the last cell written. After it, row 1, column 1 of row 2 and B2 itself
        // must be refused, so cells have to come in strictly rising order, by row and then by
        // column.
        const Steps cellB2 = [](SpreadsheetApp& app) {
            app.newWorkbook();
            app.setCell(2, 2, QStringLiteral("b2"));
        };
        const QString path = QDir::temp().filePath(QStringLiteral("never-written.xls"));

        QTest::newRow("cell before a workbook")
            << nothing << Steps([](SpreadsheetApp& app) { app.setCell(1, 1, "x"); });
        // The lambda copies the path: it runs in the test function, after this data function and
        // its locals are gone.
        QTest::newRow("save before a workbook")
            << nothing << Steps([path](SpreadsheetApp& app) { app.saveAs(path); });
        QTest::newRow("close before a workbook")
            << nothing << Steps([](SpreadsheetApp& app) { app.closeWorkbook(false); });
        // Rows and columns count from 1, so 0 is out of range for both.
        QTest::newRow("row 0") << workbook
                               << Steps([](SpreadsheetApp& app) { app.setCell(0, 1, "x"); });
        QTest::newRow("column 0") << workbook
                                  << Steps([](SpreadsheetApp& app) { app.setCell(1, 0, "x"); });
        // The format is not known until the save, so setCell() is held to the larger .xlsx limits;
        // those of .xls are checked when saving.
        QTest::newRow("beyond the last row")
            << workbook
            << Steps([](SpreadsheetApp& app) { app.setCell(kXlsxMaxRows + 1, 1, "x"); });
        QTest::newRow("beyond the last column")
            << workbook
            << Steps([](SpreadsheetApp& app) { app.setCell(1, kXlsxMaxColumns + 1, "x"); });
        // Column 3 lies beyond the last one written, but the row comes first in the order.
        QTest::newRow("an earlier row")
            << cellB2 << Steps([](SpreadsheetApp& app) { app.setCell(1, 3, "x"); });
        QTest::newRow("an earlier column")
            << cellB2 << Steps([](SpreadsheetApp& app) { app.setCell(2, 1, "x"); });
        QTest::newRow("the same cell again")
            << cellB2 << Steps([](SpreadsheetApp& app) { app.setCell(2, 2, "x"); });
        // Closing ends the workbook, and a new one is needed before the next cell.
        QTest::newRow("cell after closing") << Steps([](SpreadsheetApp& app) {
            app.newWorkbook();
            app.closeWorkbook(false);
        }) << Steps([](SpreadsheetApp& app) { app.setCell(1, 1, "x"); });
        // Closing with saving writes to the path of the last save, and here there is none.
        QTest::newRow("close with saving, never saved")
            << cellB2 << Steps([](SpreadsheetApp& app) { app.closeWorkbook(true); });
        // Quitting without a workbook is allowed; starting one afterwards is not.
        QTest::newRow("workbook after quitting")
            << Steps([](SpreadsheetApp& app) { app.quit(); }) << workbook;
    }

    void refusesCallsOutOfTurn() {
        QFETCH(Steps, before);
        QFETCH(Steps, failing);
        auto app = createSpreadsheetApp();
        // Stands outside the macro, so an exception from the preparation fails the test instead of
        // passing for the expected one.
        before(*app);
        QVERIFY_THROWS_EXCEPTION(Error, failing(*app));
    }

    void closingWithoutSavingWritesNothing() {
        auto app = createSpreadsheetApp();
        app->newWorkbook();
        app->setVisible(false);
        app->setCell(1, 1, QStringLiteral("序号"));
        // Dropping an unsaved cell is no error with false, while true without an earlier save
        // throws.
        app->closeWorkbook(false);
        app->quit();
        QCOMPARE(filesIn(dir_->path()), QStringList());
    }

    void closingWithSavingWritesTheLatestCells() {
        const QString path = dir_->filePath(QStringLiteral("导出数据.xls"));
        auto app = createSpreadsheetApp();
        app->newWorkbook();
        app->setCell(1, 1, QStringLiteral("序号"));
        // Gives the application the path that closeWorkbook(true) uses later.
        app->saveAs(path);
        // Cells may still be added after a save, as long as they follow the last one.
        app->setCell(2, 1, QStringLiteral("1"));
        // Takes no path, so it must write to that of the last save again, now with both rows.
        app->closeWorkbook(true);
        app->quit();

        const ReadBack book = readWorkbook(path);
        QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
        // The parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(book.rows, (Grid{{QStringLiteral("序号")}, {QStringLiteral("1")}}));
    }

    void savesOneWorkbookInBothFormats() {
        const Grid rows = sampleGrid(20, 4);
        auto app = createSpreadsheetApp();
        app->newWorkbook();
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows.at(r).size(); ++c)
                app->setCell(int(r + 1), int(c + 1), rows.at(r).at(c));
        // The workbook must outlast each save, and the format is chosen anew from each path. "c"
        // has no suffix and so becomes .xls.
        for (const char* name : {"a.xls", "b.xlsx", "c"}) {
            const QString path = dir_->filePath(QString::fromLatin1(name));
            app->saveAs(path);
            const ReadBack book = readWorkbook(path);
            QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
            // The reader judges the format by the file's content, so this shows that the bytes
            // follow the suffix.
            QCOMPARE(book.format,
                     isXlsxPath(path) ? QStringLiteral("xlsx") : QStringLiteral("xls"));
            // Compares the grids strictly, shape included, where gridMismatch() would let a
            // missing cell pass as empty.
            QCOMPARE(book.rows, rows);
        }
    }
};

QTEST_GUILESS_MAIN(SpreadsheetAppTest)
#include "tst_SpreadsheetApp.moc"
