// Nothing is cut without a word: the edit boxes and the search box take texts
// longer than Qt's default 32,767 characters, the store keeps them whole, and
// the export, whose formats hold 32,767 characters a cell, says how many cells
// it cut and where the first one is. A NUL in a text costs an .xlsx cell only
// that character.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "ExportTestSupport.h"
#include "ScriptedTest.h"
#include "SpreadsheetApp.h"
#include "UiFixture.h"
#include "WorkbookWriter.h"

using namespace corvane;

namespace {

// 40,000 characters, the first and last ones telling.
QString longText(QChar fill) {
    return QStringLiteral("头") + QString(39998, fill) + QStringLiteral("尾");
}

}  // namespace

class TestLongTexts : public test::ScriptedTest {
    Q_OBJECT

private slots:
    // A paste as the user makes it, into each kind of box.
    void pastedTextsAreKeptWhole() {
        test::StartedWindow w;
        MainWindow& f = *w.form;
        const QString name = longText(QChar(u'名'));
        const QString search = longText(QChar(u'查'));
        auto* nameEdit = f.control<QLineEdit>("LabeledEdit_name");
        QApplication::clipboard()->setText(name);
        nameEdit->setFocus();
        nameEdit->paste();
        auto* searchBox = f.control<QComboBox>("ComboBox_SearchKey");
        QApplication::clipboard()->setText(search);
        searchBox->lineEdit()->paste();
        QCOMPARE(f.controlText(nameEdit).size(), name.size());
        QCOMPARE(f.controlText(searchBox), search);

        f.records().addCustomer();
        QCOMPARE(w.row("1").value(1), name);  // stored whole
    }

    // Cells longer than a cell holds are cut in the file only, and the user
    // is told how many and where the first one is.
    void exportSaysWhichCellsItCut_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << "xls";
        QTest::newRow("xlsx") << "xlsx";
    }

    void exportSaysWhichCellsItCut() {
        QFETCH(QString, suffix);
        test::StartedWindow w;
        MainWindow& f = *w.form;
        w.add(QStringLiteral("短"));
        f.setControlText(f.control<QPlainTextEdit>("Memo_BeiZhu"), longText(QChar(u'备')));
        w.add(QStringLiteral("长备注"));
        f.setControlText(f.control<QPlainTextEdit>("Memo_BeiZhu"), QString());
        w.add(longText(QChar(u'客')));
        f.records().refreshList();

        const QString path = QDir(w.dir.path()).filePath(QStringLiteral("导出.") + suffix);
        ModalScript::queueSaveFile(path);
        f.exporting().exportToSpreadsheet();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const QString notice = ModalScript::boxes().first().text;
        // Newest first: the long name is on sheet row 2, the long remark on row 3.
        QVERIFY2(notice.contains(QStringLiteral("其中 2 个单元格")), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("第 2 行第 2 列（客户名称）")), qPrintable(notice));
        QVERIFY(notice.contains(QStringLiteral("32767")));

        const test::ReadBack book = test::readWorkbook(path);
        QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
        QCOMPARE(book.rows.value(1).value(1), longText(QChar(u'客')).left(32767));
        const int remark = book.rows.value(0).indexOf(QStringLiteral("备注"));
        QCOMPARE(book.rows.value(2).value(remark), longText(QChar(u'备')).left(32767));
        QCOMPARE(book.rows.value(3).value(1), QStringLiteral("短"));
        // The database still holds the whole texts.
        QCOMPARE(w.row("3").value(1).size(), 40000);
    }

    void exportOfShortTextsSaysNothing() {
        test::StartedWindow w;
        w.add(QString(32767, QChar(u'满')));
        w.form->records().refreshList();
        ModalScript::queueSaveFile(QDir(w.dir.path()).filePath("ok.xlsx"));
        w.form->exporting().exportToSpreadsheet();
        QVERIFY(ModalScript::boxes().isEmpty());
    }

    // An .xlsx cell with a NUL keeps the rest of its text; .xls keeps the NUL.
    void nulCostsOnlyItself_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        const QString withNul = QStringLiteral("前") + QChar(u'\0') + QStringLiteral("后");
        QTest::newRow("xlsx") << "xlsx" << QStringLiteral("前后");
        QTest::newRow("xls") << "xls" << withNul;
    }

    void nulCostsOnlyItself() {
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("nul." + suffix);
        WorkbookWriter writer;
        test::exportRows(
            writer, {{"客户名称"}, {QStringLiteral("前") + QChar(u'\0') + QStringLiteral("后")}},
            path);
        const test::ReadBack book = test::readWorkbook(path);
        QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
        QCOMPARE(book.rows.value(1).value(0), expected);
    }
};

CORVANE_WIDGET_TEST_MAIN(TestLongTexts)
#include "test_long_texts.moc"
