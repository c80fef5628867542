// The readers against files written by other programs: every cell as the
// spreadsheet shows it, CSV in each encoding, and every kind of bad file
// refused with a message that says what is wrong.
#include <QTest>

#include "CellText.h"
#include "CsvReader.h"
#include "ImportSamples.h"

using namespace corvane;
using namespace corvane::test;

using Rows = QList<QStringList>;
// Makes Rows known to Qt's meta-type system, which carries the values of a test table from
// addColumn<Rows> to QFETCH(Rows, ...).
Q_DECLARE_METATYPE(Rows)

class TestSheetReaders : public QObject {
    Q_OBJECT

private slots:
    // A slot whose name ends in _data is not a test of its own: Qt Test calls it first to fill a
    // table, then runs the slot of the same name once for each row.
    void workbooksFromOtherWriters_data();
    void workbooksFromOtherWriters();
    void rowsWithoutCellsStillCount();
    void csvInEveryEncoding_data();
    void csvInEveryEncoding();
    void longTextsAndControlCharacters();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void numbersAsShown_data();
    void numbersAsShown();
    void serialDates_data();
    void serialDates();
};

// openpyxl cuts texts to the 32,767 characters a cell holds; the CSV test
// brings one of 100,000.
void TestSheetReaders::workbooksFromOtherWriters_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");
    // Dates, times and booleans come back as display text, the control character U+0001 stays, and
    // the large number keeps 15 significant digits, the rest written as zeros. The empty string in
    // the middle of a row holds the place of an empty cell.
    QTest::newRow("xlsxwriter") << "xlsxwriter.xlsx"
                                << Rows{
                                       {"公司名称", "姓名", "手机", "编辑时间", "说明"},
                                       {"广州天河明珠贸易有限公司", "张三", "13800001234",
                                        "2024-03-05 14:20:00", "第一行\n第二行"},
                                       {"Acme, \"Q\" Inc.", "1.5", "2", "2024-03-05", "公式文字"},
                                       {"控制\x01字符去掉NUL", "", "TRUE", "08:30:00", "0.3"},
                                       {"12345678901234600000", "-0.000001", "1999-12-31", "",
                                        QString(32767, QLatin1Char('x'))},
                                   };
    QTest::newRow("openpyxl") << "openpyxl.xlsx"
                              << Rows{
                                     {"客户名称", "联系人", "联系方式", "编辑时间", "备注"},
                                     {"上海浦东科技有限公司", "李四", "13900001111",
                                      "2023-12-01 09:05:07", QString(32767, QChar(0x957F))},
                                     {"数字", "42", "3.25", "2020-02-29", "tab\there"},
                                     {"最后", "", "021-12345678", "", "尾"},
                                 };
    // The last row has four cells under five headings: a row is not padded to the header's width,
    // and the comparison would fail if it were.
    QTest::newRow("xlwt") << "xlwt.xls"
                          << Rows{
                                 {"客户名称", "联系人", "电话", "编辑时间", "备注"},
                                 {"深圳南山电子厂", "王五", "13800001234", "2024-03-05 14:20:00",
                                  "第一行\n第二行"},
                                 {"小数", "1.5", "0755-1234567", "2024-03-05"},
                             };
}

// A workbook leaves rows without cells out of the file: they come back as
// blank rows, so rows keep the numbers the spreadsheet shows.
void TestSheetReaders::rowsWithoutCellsStillCount() {
    const Rows rows = readAllRows(ImportSamples::file(QStringLiteral("owners.xlsx")));
    // The count includes the blank rows. Index n is spreadsheet row n + 1, so dropping the blank
    // rows at 1 and 7 would move 嘉兴禾丰农业 from index 8 to index 6.
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows[0], QStringList({"2025年客户资料"}));
    QCOMPARE(rows[1], QStringList());
    // value() gives an empty string when the row is too short, so a missing cell fails the
    // comparison instead of indexing past the end.
    QCOMPARE(rows[2].value(0), QStringLiteral("序号"));
    QCOMPARE(rows[7], QStringList());
    QCOMPARE(rows[8].value(1), QStringLiteral("嘉兴禾丰农业"));
}

void TestSheetReaders::workbooksFromOtherWriters() {
    QFETCH(QString, file);
    QFETCH(Rows, expected);
    Rows rows = readAllRows(ImportSamples::file(file));
    rows.removeIf([](const QStringList& r) { return r.isEmpty(); });  // blank rows
    // QCOMPARE leaves the function when it fails, so the loop below cannot index past the end of
    // expected.
    QCOMPARE(rows.size(), expected.size());
    for (int r = 0; r < rows.size(); ++r) QCOMPARE(rows[r], expected[r]);
}

void TestSheetReaders::csvInEveryEncoding_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("UTF-8") << "utf8.csv" << QChar(',') << TextEncoding::Utf8;
    // The same rows are expected as without the mark, so the BOM must not end up in the first
    // heading.
    QTest::newRow("UTF-8 with BOM") << "utf8bom.csv" << QChar(',') << TextEncoding::Utf8;
    QTest::newRow("UTF-16, tabs") << "utf16.txt" << QChar('\t') << TextEncoding::Utf16LE;
    QTest::newRow("GB18030") << "gb18030.csv" << QChar(',') << TextEncoding::Gb18030;
    // The expected text still has a comma inside a cell, which must not be taken for the
    // separator.
    QTest::newRow("semicolons") << "semicolon.csv" << QChar(';') << TextEncoding::Utf8;
}

void TestSheetReaders::csvInEveryEncoding() {
    QFETCH(QString, file);
    QFETCH(QChar, separator);
    QFETCH(TextEncoding, encoding);
    // The reader is told neither separator nor encoding; both must be known from the file once it
    // is constructed, before a row is asked for.
    CsvReader reader(ImportSamples::file(file));
    QCOMPARE(reader.separator(), separator);
    QCOMPARE(reader.encoding(), encoding);
    // A blank line stays as an empty row, a line break inside a cell stays \r\n, and 0123 keeps
    // its leading zero because CSV cells are text.
    const Rows expected = {
        {"客户名称", "联系人", "联系方式", "备注"},
        {"广州天河明珠贸易有限公司", "张三", "13800001234", "第一行\r\n第二行, 含逗号和\"引号\""},
        {},
        {"Acme", "O'Neil", "0123", "长文字"},
    };
    QCOMPARE(readAllRows(ImportSamples::file(file)), expected);
}

void TestSheetReaders::longTextsAndControlCharacters() {
    const Rows rows = readAllRows(ImportSamples::file(QStringLiteral("long.csv")));
    QCOMPARE(rows.size(), 2);
    // The cell is 100,001 characters long: the text is not cut at a workbook's cell limit, and the
    // control character at its end survives.
    QCOMPARE(rows[1][1], QString(100000, QChar(0x957F)) + QChar(7));
}

// The messages are fragments, looked for inside the whole message. Where a line number or a part's
// name belongs to the fragment, that detail is tested too.
void TestSheetReaders::badFilesAreRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("text named .xlsx") << "text.xlsx"
                                      << "与文件的扩展名不符";
    QTest::newRow("text named .xls") << "text.xls"
                                     << "与文件的扩展名不符";
    QTest::newRow("workbook named .csv") << "zip_as.csv"
                                         << "与文件的扩展名不符";
    QTest::newRow("truncated .xlsx") << "truncated.xlsx"
                                     << "不是有效的 Excel 工作簿（.xlsx）";
    QTest::newRow("zip without parts") << "no_parts.xlsx"
                                       << "缺少其中的“xl/workbook.xml”部分";
    QTest::newRow("zip without the sheet") << "no_sheet.xlsx"
                                           << "缺少其中的“xl/worksheets/sheet1.xml”部分";
    QTest::newRow("zip bomb") << "bomb.xlsx"
                              << "解压后的内容远远超过文件本身的大小";
    QTest::newRow("password .xls") << "password.xls"
                                   << "有密码保护";
    QTest::newRow("password .xlsx") << "password.xlsx"
                                    << "有密码保护";
    QTest::newRow("empty file") << "empty.csv"
                                << "是空文件";
    QTest::newRow("invalid UTF-8") << "invalid_utf8.csv"
                                   << "第 21 行含有无效的字节序列";
    QTest::newRow("invalid GB18030") << "invalid_gb18030.csv"
                                     << "第 3 行含有无效的字节序列";
    QTest::newRow("unclosed quote") << "unclosed_quote.csv"
                                    << "第 2 行的引号没有结束";
}

void TestSheetReaders::badFilesAreRefused() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    try {
        readAllRows(ImportSamples::file(file));
        // Reached only when readAllRows returns normally. An exception of another type is not
        // caught here and fails the test as well.
        QFAIL("the file was read");
    } catch (const ImportFileError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message must also name the file it is about.
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
}

void TestSheetReaders::numbersAsShown_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("telephone") << 13800001234.0 << "13800001234";
    QTest::newRow("integral") << 42.0 << "42";
    QTest::newRow("negative") << -7.0 << "-7";
    QTest::newRow("fraction") << 1.5 << "1.5";
    // The sum is 0.30000000000000004 as a double; rounded to 15 significant digits it is 0.3.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("small") << 0.000001 << "0.000001";
    // Written out in full, without an exponent.
    QTest::newRow("huge") << 1e20 << "100000000000000000000";
}

void TestSheetReaders::numbersAsShown() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(celltext::number(value), text);
}

void TestSheetReaders::serialDates_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    QTest::newRow("1900 system") << 45356.0 << false << "2024-03-05";
    // Half a day is 12:00:00 and 1/86400 of a day is one second. The sum is not exact in binary,
    // so the time has to be rounded to whole seconds.
    QTest::newRow("with time") << 45356.5 + 1.0 / 86400 << false << "2024-03-05 12:00:01";
    // The 1900 system counts a 29 February 1900 that never existed, as serial 60. Serials up to 59
    // therefore count from 1899-12-31 and those from 61 on from 1899-12-30, which makes 59 and 61
    // neighbouring days.
    QTest::newRow("before the false leap day") << 59.0 << false << "1900-02-28";
    QTest::newRow("after it") << 61.0 << false << "1900-03-01";
    QTest::newRow("1904 system") << 0.0 << true << "1904-01-01";
    // The serial is about 0.009 seconds short of midnight. Rounding must carry into the date, and
    // a time of midnight is then left out of the text.
    QTest::newRow("rounds to the next day") << 45356.9999999 << false << "2024-03-06";
}

void TestSheetReaders::serialDates() {
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    QCOMPARE(celltext::serialDate(serial, date1904, false), text);
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSheetReaders)
#include "test_sheet_readers.moc"
