// What the written workbooks hold, as an independent reader sees it.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "Error.h"
#include "ExportTestSupport.h"
#include "SpreadsheetApp.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Exports grids of texts to .xls and .xlsx files in a temporary folder and checks what a separate
// reader finds in them. A test builds its rows, roundTrip() writes and reads them back, and
// verifyWorkbook() compares sheet name, cell types and texts with what is expected. Positions such
// as "1,0" count rows and columns from 0, the heading being row 0, and name the cells that must
// come back as numbers or dates. The folder in dir_ is made anew for a test row and removed after
// it.
const QStringList kHeader = {QStringLiteral("序号"),   QStringLiteral("客户名称"),
                             QStringLiteral("联系人"), QStringLiteral("电话"),
                             QStringLiteral("地址"),   QStringLiteral("客户来源"),
                             QStringLiteral("备注")};

const char16_t kEmoji[] = u"😀";  // one character, two UTF-16 units

// Units that fill the first SST record up to the one before its last, then a
// surrogate pair that would straddle the record boundary.
QString pairAtRecordBoundary() {
    // A BIFF record holds 8,224 bytes. The SST's two counts take 8 and the string's own header 3,
    // which leaves 8,213 bytes or 4,106 whole UTF-16 units. After 4,105 letters the first half of
    // the emoji is unit 4,106 and the second half falls into the next record. This holds only
    // while the text is the first shared string of the workbook.
    return QString(4105, QLatin1Char('a')) + QString::fromUtf16(kEmoji) +
           QString(10, QLatin1Char('b'));
}

// Row and column numbers in the stem keep the texts distinct, so no two cells can share a string.
// The padding brings each to `length` units: "第1行第1列" has 6, so 24 more make 30. A `length` below
// the stem's size leaves the stem as it is, and more than the 7 columns of kHeader would leave the
// heading row short.
Grid distinctTexts(int records, int columns, int length) {
    Grid grid{kHeader.mid(0, columns)};
    for (int r = 1; r <= records; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            const QString stem = QStringLiteral("第%1行第%2列").arg(r).arg(c + 1);
            row << (stem + QString(length - stem.size(), QChar(u'文')));
        }
        grid << row;
    }
    return grid;
}

// `numbers`: the "row,column" of the cells that read back as numbers.
// A list as owners keep it: keys newest first, 编辑时间 in the program's form, in
// another form typed long ago, and words that are no time at all; phones with
// leading zeros, an account number longer than a number keeps.
const QStringList kListHeader = {
    QStringLiteral("序号"),     QStringLiteral("客户名称"), QStringLiteral("联系人"),
    QStringLiteral("联系方式"), QStringLiteral("职位"),     QStringLiteral("客户渠道"),
    QStringLiteral("类型"),     QStringLiteral("企业类别"), QStringLiteral("行业类别"),
    QStringLiteral("编辑时间"), QStringLiteral("级别"),     QStringLiteral("备注")};

// Under 序号 the first four keys are plain numbers and "A-12" is not. Under 编辑时间 only the first two
// records hold a real moment: 30 February does not exist. Phones and notes such as "1.50" and
// "1e3" must stay text. looksLikeAList() relies on these positions and on the widest text of each
// column, so a changed cell means changed expectations there.
Grid ownersList() {
    return {kListHeader,
            {"1203", "杭州明珠贸易有限公司", "张三", "057186012345", "经理", "展会", "已签约",
             "私营", "贸易", "2026-12-14 18:01:06", "A类", "6222021234567890123"},
            {"1202", "Acme Ltd", "Tom", "0013800000000", "", "网络", "意向客户", "", "",
             "2026/1/5 8:05", "VIP", "1.50"},
            {"1201", "上海远航", "李四", "13800000000；0571-86012345", "", "", "跟进中", "", "",
             "去年春天", "", QString(100, QChar(u'备'))},
            {"1200", "", "", "00123", "", "", "", "", "", "2026-02-30 10:00:00", "", ""},
            {"A-12", "北京", "", "", "", "", "", "", "", "", "", "1e3"}};
}

void addFormats(const char* name, const Grid& rows, const QStringList& numbers = {}) {
    // The values are streamed in the order in which the data function adds its columns: suffix,
    // rows, numbers.
    for (const char* suffix : {"xls", "xlsx"})
        QTest::addRow("%s %s", name, suffix) << QString::fromLatin1(suffix) << rows << numbers;
}

}  // namespace

// Test class whose private helpers carry the checks, so that a test mostly states its rows and
// what they should become.
class ExportContentTest : public QObject {
    Q_OBJECT

private:
    // Writes `rows` through a fresh application and reads the file back.
    ReadBack roundTrip(const Grid& rows, const QString& suffix) {
        const QString path = dir_->filePath(QStringLiteral("导出数据.") + suffix);
        // A new application for each call, so no cell or path of an earlier export can reach this
        // one.
        auto app = createSpreadsheetApp();
        exportRows(*app, rows, path);
        return readWorkbook(path);
    }

    // `expected` is what the cells show, which differs from the exported rows where a text was cut
    // or a date rewritten. A failed check returns from this helper only; the calling test goes on
    // with its next line.
    void verifyWorkbook(const ReadBack& book, const QString& suffix, const Grid& expected,
                        const QStringList& numbers = {}) {
        // Comes first because the other fields mean little when the reader could not open the
        // file, and its message says why.
        QVERIFY2(book.failure.isEmpty(), qPrintable(book.failure));
        QCOMPARE(book.format, suffix);
        QCOMPARE(book.sheets, QStringList{QStringLiteral("Sheet1")});
        QCOMPARE(book.nonText, numbers);
        // BIFF8 is version 80 to xlrd, and code page 1200 is UTF-16. The file is a compound
        // document made of 512-byte sectors, so its size must be a multiple of 512.
        if (suffix == QLatin1String("xls")) {
            QCOMPARE(book.details.value(QLatin1String("biffVersion")).toInt(), 80);
            QCOMPARE(book.details.value(QLatin1String("codepage")).toInt(), 1200);
            QCOMPARE(book.details.value(QLatin1String("log")).toString(), QString());
            QCOMPARE(book.details.value(QLatin1String("fileSize")).toInteger() % 512, 0);
        }
        // A missing cell counts as "", so a row may end early in the file and still match a row
        // that ends in empty texts.
        const QString mismatch = gridMismatch(book.rows, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    // Qt Test calls this before every row of test data, and skips the test function for that row
    // if the check fails.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    // Destroying the QTemporaryDir deletes the folder with the workbooks in it.
    void cleanup() { dir_.reset(); }

    // Every cell is text but the keys and the edit times (see looksLikeAList).
    void writesEveryCellAsText_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<Grid>("rows");
        QTest::addColumn<QStringList>("numbers");

        addFormats("header only", {kHeader});
        // Only the 序号 column turns into numbers. A phone such as "13800000003" has nothing but
        // digits and still must stay text.
        addFormats("records in order",
                   {kHeader,
                    {"3", "上海明远贸易", "王芳", "13800000003", "上海市", "展会", "回访"},
                    {"2", "北京安达", "李雷", "13800000002", "北京市", "网络", ""},
                    {"1", "Acme Ltd", "Tom", "+44 20 7946 0000", "London", "referral", "ok"}},
                   {"1,0", "2,0", "3,0"});
        // Record 2 has no key, so "2,0" is absent from the numbers. Record 1 has gaps before its
        // last cell, which must not shift that cell to the left.
        addFormats("empty cells",
                   {kHeader,
                    {"5", "", "张三", "", "", "", "末列有值"},
                    {"", "", "", "", "", "", ""},
                    {"3", "客户", "", "", "", "", ""},
                    {"2", "", "", "", "", "", ""}},
                   {"1,0", "3,0", "4,0"});
        // Here the 序号 column holds words, so no cell is expected as a number.
        addFormats("Chinese and emoji",
                   {kHeader.mid(0, 3),
                    {"张三", QString::fromUtf16(kEmoji), "中文😀混合👍🏽"},
                    {"𠀀𠀁 (outside the basic plane)", "繁體與简体", "ひらがな"}});
        // As 16-bit units this text takes 20,000 bytes, more than two full 8,224-byte records, so
        // in .xls one string must run on through several records.
        addFormats("10,000 characters",
                   {{"备注"}, {QString(5000, QChar(u'长')) + QString(5000, QLatin1Char('x'))}});
        // 1,200 texts of 30 units come to 72,000 bytes, so the shared strings spread over many
        // records in .xls.
        addFormats("shared strings across records", distinctTexts(400, 3, 30));
        // The boundary text is the first cell and so the first shared string, as its arithmetic
        // needs. The second row shows that strings after the split are still found.
        addFormats("surrogate pair at a record boundary", {{pairAtRecordBoundary()}, {"下一行"}});
        // None of these columns is headed 序号 or 编辑时间, so even "1e3" and "=SUM(A1:A2)" stay text.
        // In .xlsx an unescaped "_x0041_" would be read as "A", and leading or trailing spaces and
        // markup characters need care in XML.
        addFormats("texts that look like other values",
                   {{"0123", "1e3", "=SUM(A1:A2)", "2024-01-02", "TRUE", "12:30"},
                    {"  前后空格  ", "第一行\n第二行", "制表\t符", "<b>&amp;</b>", "_x0041_",
                     "\"引号\""}});
        // XML 1.0 forbids characters such as U+0001, and an XML parser turns a bare carriage
        // return into a line feed, so .xlsx must store these escaped to give them back.
        addFormats("control characters",
                   {{QStringLiteral("a\u0001b"), QStringLiteral("\u001F"), QStringLiteral("换\r行"),
                     QStringLiteral("\u0008退格")}});
    }

    void writesEveryCellAsText() {
        QFETCH(QString, suffix);
        QFETCH(Grid, rows);
        QFETCH(QStringList, numbers);
        // `rows` is both the input and the expectation: even a cell that becomes a number must
        // show the text it was typed as.
        verifyWorkbook(roundTrip(rows, suffix), suffix, rows, numbers);
    }

    void cutsTextsLongerThanACellHolds_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString full(kMaxCellTextLength, QChar(u'满'));
        // One unit longer than the limit, with the limit between the two halves of the emoji.
        // Cutting there would leave half a character, so the whole pair has to go and limit - 1
        // units remain.
        const QString pairAtEnd =
            QString(kMaxCellTextLength - 1, QLatin1Char('p')) + QString::fromUtf16(kEmoji);
        for (const char* suffixName : {"xls", "xlsx"}) {
            const QString suffix = QString::fromLatin1(suffixName);
            QTest::addRow("exactly the limit %s", qPrintable(suffix)) << suffix << full << full;
            QTest::addRow("40,000 units %s", qPrintable(suffix))
                << suffix << full + QString(40000 - full.size(), QLatin1Char('z')) << full;
            QTest::addRow("pair across the limit %s", qPrintable(suffix))
                << suffix << pairAtEnd << pairAtEnd.left(kMaxCellTextLength - 1);
        }
        // In .xlsx a text "_x0041_" is stored escaped, which makes it longer: a
        // text at the limit loses what no longer fits.
        const QString escapeAtEnd =
            QString(kMaxCellTextLength - 7, QLatin1Char('a')) + QStringLiteral("_x0041_");
        // .xls has no such escape, so the text fits whole: limit - 7 letters and 7 more units.
        QTest::newRow("escape sequence at the limit xls")
            << QStringLiteral("xls") << escapeAtEnd << escapeAtEnd;
        // The underscore is stored as "_x005F_", 7 units for one. The limit - 7 letters and that
        // escape fill the cell exactly, and "x0041_" no longer fits. Read back, the escape is one
        // "_", which gives limit - 7 + 1 = limit - 6 units.
        QTest::newRow("escape sequence at the limit xlsx")
            << QStringLiteral("xlsx") << escapeAtEnd << escapeAtEnd.left(kMaxCellTextLength - 6);
    }

    void cutsTextsLongerThanACellHolds() {
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The short heading must come through untouched while the text below it is cut.
        verifyWorkbook(roundTrip({{"备注"}, {text}}, suffix), suffix, {{"备注"}, {expected}});
    }

    // The most an .xls sheet holds: the header and 65,535 records. The file is
    // large enough that its FAT needs more sectors than the header lists.
    void xlsHoldsItsLastRow() {
        const Grid rows = sampleGrid(kXlsMaxRows - 1, 3);
        // sampleGrid() adds the heading to its records, so one record fewer than the limit fills
        // the sheet to its last row.
        QCOMPARE(rows.size(), kXlsMaxRows);
        const ReadBack book = roundTrip(rows, QStringLiteral("xls"));
        verifyWorkbook(book, QStringLiteral("xls"), rows);
        // The header of a compound file lists 109 FAT sectors, each with 128 entries for sectors
        // of 512 bytes: 7,143,424 bytes. A file above that size must use further sectors to list
        // its FAT, the case this test is for.
        QVERIFY(book.details.value(QLatin1String("fileSize")).toInteger() > 109 * 128 * 512);
    }

    void xlsRefusesRowsBeyondItsLimit_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("columns");
        // With the heading this makes 65,537 rows, one too many, while the single column is well
        // within its limit. The next case breaks the column limit alone.
        QTest::newRow("65,536 records") << kXlsMaxRows << 1;
        QTest::newRow("257 columns") << 1 << kXlsMaxColumns + 1;
    }

    void xlsRefusesRowsBeyondItsLimit() {
        QFETCH(int, records);
        QFETCH(int, columns);
        const QString path = dir_->filePath(QStringLiteral("old.xls"));
        // Stands for an earlier export, so that the checks after the refusal can tell whether it
        // was touched.
        writeFile(path, "an earlier export");

        auto app = createSpreadsheetApp();
        try {
            // setCell() is given no path, so the refusal for .xls can come only at saveAs(), when
            // the format is known.
            exportRows(*app, sampleGrid(records, columns), path);
            QFAIL("saved more than an .xls sheet holds");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            // The row limit is expected in the message for the 257 columns as well, so the message
            // must name it whichever limit was broken.
            QVERIFY2(e.message().contains(QLatin1String("65536")), qPrintable(e.message()));
        }
        // The refusal must leave the old file byte for byte and no scratch file beside it.
        QCOMPARE(fileBytes(path), QByteArray("an earlier export"));
        QCOMPARE(filesIn(dir_->path()), QStringList{QStringLiteral("old.xls")});
    }

    void looksLikeAList_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << QStringLiteral("xls");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }

    // The heading row frozen, bold and filtered; keys as numbers, edit times as
    // dates, every other text as typed; each column wide enough for its texts.
    void looksLikeAList() {
        QFETCH(QString, suffix);
        const Grid rows = ownersList();
        const QString path = dir_->filePath(QStringLiteral("客户资料.") + suffix);
        // The temporary application lives until the end of this statement, so it is gone before
        // the file is read.
        exportRows(*createSpreadsheetApp(), rows, path);
        // roundTrip() would not do here, since it reads without the layout.
        const ReadBack book = readWorkbook(path, Layout::Read);

        Grid shown = rows;
        // "2026/1/5 8:05" is stored as a date, so it comes back in the common format with zeros
        // and seconds filled in. The date of record 1 already has that form.
        shown[2][9] = QStringLiteral("2026-01-05 08:05:00");
        const QStringList numbers = {"1,0", "1,9", "2,0", "2,9", "3,0", "4,0"};
        verifyWorkbook(book, suffix, shown, numbers);

        const QJsonObject layout = book.layout;
        // A2 is the first cell that scrolls, so exactly the heading row is frozen. The filter
        // spans 12 columns, A to L, and 6 rows, the heading and 5 records.
        QCOMPARE(layout.value("freeze").toString(), QStringLiteral("A2"));
        QCOMPARE(layout.value("autoFilter").toString(), QStringLiteral("A1:L6"));
        QCOMPARE(layout.value("bold").toArray(),
                 QJsonArray::fromVariantList(QVariantList(kListHeader.size(), QVariant(true))));
        const QJsonObject cells = layout.value("cells").toObject();
        // QJsonObject returns its keys sorted, so `numbers` must be listed in that order.
        QCOMPARE(cells.keys(), numbers);
        for (const QString& at : numbers) {
            const QJsonObject cell = cells.value(at).toObject();
            // The comma is part of the test: it matches column 9 and would not match a column 19.
            const bool date = at.endsWith(QLatin1String(",9"));
            QCOMPARE(cell.value("kind").toString(), date ? "date" : "number");
            QCOMPARE(cell.value("format").toString(), date ? "yyyy-mm-dd hh:mm:ss" : "General");
        }

        // What each column's widest text needs, in digit widths, a Chinese
        // character counting two; a heading also needs room for its filter button.
        const QList<int> needed = {6, 20, 8, 26, 6, 10, 8, 10, 10, 19, 6, 60};
        const QJsonArray widths = layout.value("widths").toArray();
        QCOMPARE(widths.size(), needed.size());
        // Column 4 needs 26: 11 digits, 2 for the wide semicolon and 13 for the second number. The
        // 序号 column needs 6: 4 for its heading and 2 for the button. The last column's 100
        // characters would need 200, but 60 is expected.
        for (int c = 0; c < needed.size(); ++c) {
            const double width = widths.at(c).toDouble();
            // Up to 3 units of slack are allowed, but no column may pass 61: the last one is
            // bounded by 61, not by 63.
            QVERIFY2(width >= needed.at(c) && width <= qMin(needed.at(c) + 3, 61),
                     qPrintable(QStringLiteral("column %1: width %2, needs %3")
                                    .arg(c + 1)
                                    .arg(width)
                                    .arg(needed.at(c))));
        }
    }

    // Qt Test looks for a data function under the test's own name, so this one hands on the shared
    // rows.
    void keysAndEditTimesStayWhatTheyAre_data() { looksLikeAList_data(); }

    // Only what a number or a date-time shows exactly as typed becomes one;
    // everything else stays the text it was.
    void keysAndEditTimesStayWhatTheyAre() {
        QFETCH(QString, suffix);
        // A text that stays text is still compared, against `typed`.
        struct Case {
            QString typed;
            QString shown;  // empty: the cell stays text
        };
        // A spreadsheet number keeps 15 digits, so 999999999999999 passes and a 16-digit key does
        // not. "007" and "1.0" would lose characters as numbers.
        const QList<Case> keys = {
            {"0", "0"},
            {"536870911", "536870911"},  // the largest small whole number .xls keeps compactly
            {"536870912", "536870912"},
            {"999999999999999", "999999999999999"},
            {"1234567890123456", ""},  // more digits than a number keeps
            {"007", ""},
            {"-1", ""},
            {"1.0", ""},
            {" 12", ""},
            {"１２", ""},
        };
        // Spreadsheet dates count a 29 February 1900 that never was, so 1 March 1900 is the first
        // day from which they agree with the calendar. 2024 has a 29 February and 2026 has not.
        // Hour 24, a one-digit minute, mixed separators and a trailing space each keep the text as
        // typed.
        const QList<Case> times = {
            {"2026-12-14 18:01:06", "2026-12-14 18:01:06"},
            {"2026/12/14 18:01", "2026-12-14 18:01:00"},
            {"2024-02-29 00:00:00", "2024-02-29 00:00:00"},
            {"1900-03-01 08:00:00", "1900-03-01 08:00:00"},
            {"2026-02-29 10:00:00", ""},
            {"1899-12-31 00:00:00", ""},
            {"2026-12-14 24:00:00", ""},
            {"2026-12-14 18:1:06", ""},
            {"2026-12-14", ""},
            {"2026-12-14T18:01:06", ""},
            {"2026-12/14 18:01:06", ""},
            {"2026-12-14 18:01:06 ", ""},
        };
        Grid rows{{QStringLiteral("序号"), QStringLiteral("编辑时间")}};
        Grid shown = rows;
        QStringList typed;
        for (qsizetype i = 0; i < qMax(keys.size(), times.size()); ++i) {
            // There are 10 keys and 12 times. value() gives an empty Case past the end of the
            // shorter list, which adds an empty cell that is expected to stay text.
            const Case key = keys.value(i);
            const Case time = times.value(i);
            rows << QStringList{key.typed, time.typed};
            shown << QStringList{key.shown.isEmpty() ? key.typed : key.shown,
                                 time.shown.isEmpty() ? time.typed : time.shown};
            // Record i stands in row i + 1 below the heading: key "0" at i = 0 gives "1,0". The
            // key goes in before the time because nonText is compared in order, row by row.
            if (!key.shown.isEmpty()) typed << QStringLiteral("%1,0").arg(i + 1);
            if (!time.shown.isEmpty()) typed << QStringLiteral("%1,1").arg(i + 1);
        }
        verifyWorkbook(roundTrip(rows, suffix), suffix, shown, typed);
    }

    void xlsxHoldsMoreRowsThanXls() {
        // With the heading these are two rows more than .xls can hold.
        const Grid rows = sampleGrid(kXlsMaxRows + 1, 1);
        verifyWorkbook(roundTrip(rows, QStringLiteral("xlsx")), QStringLiteral("xlsx"), rows);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ExportContentTest)
#include "tst_ExportContent.moc"
