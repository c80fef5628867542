// Files read in a process of their own: the rows arrive as the file has them,
// a file that crashes the reading library or is too large for the program
// is refused with one message, what the reader says about a bad file keeps
// its words, and stopping the reading ends the process.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CustomerImport.h"
#include "ImportSamples.h"
#include "IsolatedSheetReader.h"
#include "SheetFile.h"

using namespace corvane;
using namespace corvane::test;

namespace {

using Rows = QList<QStringList>;

// Every row as a reader gives it, with the percentages it reports.
Rows readAll(SheetReader& reader, QList<int>* percents = nullptr) {
    Rows rows;
    QStringList cells;
    while (reader.nextRow(cells)) {
        rows.append(cells);
        if (percents) percents->append(reader.percentRead());
    }
    if (percents) percents->append(reader.percentRead());
    return rows;
}

QString refusal(const QString& path) {
    try {
        IsolatedSheetReader reader(path);
        readAll(reader);
    } catch (const ImportFileError& e) {
        return e.message();
    }
    return QString();
}

bool running(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

}  // namespace

class TestIsolatedReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAsTheFileHasThem_data();
    void rowsAsTheFileHasThem();
    void crashingWorkbookIsRefused();
    void rowTooLargeIsRefused();
    void badFilesKeepTheirMessage_data();
    void badFilesKeepTheirMessage();
    void destroyingTheReaderEndsTheProcess();
    void cancelWhileTheReaderIsSilent();

private:
    QTemporaryDir dir_;
    QString many_;  // more rows than the pipe holds: the reader cannot be done before it is stopped
};

void TestIsolatedReader::initTestCase() {
    many_ = dir_.filePath(QStringLiteral("many.csv"));
    QFile out(many_);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(numberedCustomersCsv(200000));
}

void TestIsolatedReader::rowsAsTheFileHasThem_data() {
    QTest::addColumn<QString>("file");
    // A list as an owner keeps it: a title above the headings, blank rows and
    // cells, a line break inside a cell, Chinese everywhere.
    const QString csv = dir_.filePath(QStringLiteral("客户名单.csv"));
    QFile out(csv);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(
        "2024 年客户名单,,,,\n"
        "客户名称,手机/电话,座机,状态,备注\n"
        "广州天河明珠贸易有限公司,13800001234,,有意向,\"第一行\n第二行\"\n"
        ",,,,\n"
        "深圳小卖部,,0755-88886666,,\n"
        "\"Acme, \"\"Q\"\" Inc.\",,,已成交,\n");
    for (int i = 0; i < 3000; ++i)
        out.write("客户" + QByteArray::number(i) + ",139" + QByteArray::number(i) + ",,再联系,\n");
    out.close();
    QTest::newRow("CSV") << csv;
    QTest::newRow(".xlsx") << ImportSamples::file(QStringLiteral("xlsxwriter.xlsx"));
    QTest::newRow(".xls") << ImportSamples::file(QStringLiteral("xlwt.xls"));
}

void TestIsolatedReader::rowsAsTheFileHasThem() {
    QFETCH(QString, file);
    QList<int> percents;
    IsolatedSheetReader isolated(file);
    const Rows rows = readAll(isolated, &percents);
    const Rows expected = readAll(*openSheetInProcess(file));
    QCOMPARE(rows, expected);
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);
    if (file.endsWith(QLatin1String(".csv"))) {
        QCOMPARE(rows.size(), 3006);
        QCOMPARE(rows[2], (QStringList{"广州天河明珠贸易有限公司", "13800001234", "", "有意向",
                                       "第一行\n第二行"}));
        QCOMPARE(rows[4], (QStringList{"深圳小卖部", "", "0755-88886666", "", ""}));
        QCOMPARE(rows[5][0], QStringLiteral("Acme, \"Q\" Inc."));
    }
}

// A workbook with four bytes changed that crashes the .xls library
// (tests/data/make_damaged_xls.py made it).
void TestIsolatedReader::crashingWorkbookIsRefused() {
    const QString file =
        QDir(qEnvironmentVariable("CORVANE_TEST_DATA")).filePath("damaged_customers.xls");
    QVERIFY(QFile::exists(file));
    QCOMPARE(refusal(file),
             QStringLiteral("文件已损坏或过于复杂，无法导入：damaged_customers.xls"));
    // The program goes on reading other files.
    QCOMPARE(readAll(*openSheet(ImportSamples::file(QStringLiteral("xlwt.xls")))),
             readAll(*openSheetInProcess(ImportSamples::file(QStringLiteral("xlwt.xls")))));
}

// One line of 16,000 columns: the reader reads it, the program does not take it.
void TestIsolatedReader::rowTooLargeIsRefused() {
    const QString file = dir_.filePath(QStringLiteral("one line.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray cell = "客户" + QByteArray(300, 'x') + ",";
    for (int i = 0; i < 16000; ++i) out.write(cell);
    out.write("\n");
    out.close();
    QCOMPARE(refusal(file), QStringLiteral("文件已损坏或过于复杂，无法导入：one line.csv"));
}

void TestIsolatedReader::badFilesKeepTheirMessage_data() {
    QTest::addColumn<QString>("file");
    for (const char* name : {"empty.csv", "password.xls", "password.xlsx", "text.xlsx", "bomb.xlsx",
                             "unclosed_quote.csv"})
        QTest::newRow(name) << ImportSamples::file(QString::fromLatin1(name));
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("不存在.csv"));
}

void TestIsolatedReader::badFilesKeepTheirMessage() {
    QFETCH(QString, file);
    QString expected;
    try {
        readAll(*openSheetInProcess(file));
    } catch (const ImportFileError& e) {
        expected = e.message();
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(refusal(file), expected);
}

void TestIsolatedReader::destroyingTheReaderEndsTheProcess() {
    pid_t pid = 0;
    {
        IsolatedSheetReader reader(many_);
        QStringList cells;
        QVERIFY(reader.nextRow(cells));
        QCOMPARE(cells, (QStringList{"客户名称", "联系方式"}));
        pid = reader.readerPid();
        QVERIFY(running(pid));
    }
    QVERIFY(!running(pid));  // ended and reaped
}

// A reader that says nothing (stopped here, as one stuck in a long part of
// a workbook) is ended as soon as the wait says so.
void TestIsolatedReader::cancelWhileTheReaderIsSilent() {
    pid_t pid = 0;
    int waits = 0;
    try {
        IsolatedSheetReader reader(many_, [&](int) { return ++waits < 3; });
        pid = reader.readerPid();
        QVERIFY(running(pid));
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        readAll(reader);
        QFAIL("the reading went on");
    } catch (const ImportCancelled&) {
    }
    QCOMPARE(waits, 3);
    QVERIFY(!running(pid));
}

QTEST_GUILESS_MAIN(TestIsolatedReader)
#include "test_isolated_reader.moc"
