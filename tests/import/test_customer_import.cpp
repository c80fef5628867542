// Importing into the database: what lands in the file, the duplicate
// choices, the counts of the preview, and that cancelling, a failure or a
// bad file leave the file exactly as it was.
#include <QDateTime>
#include <QFile>
#include <QTest>

#include "ColumnMatching.h"
#include "CustomerImport.h"
#include "ImportDatabase.h"
#include "ImportSamples.h"
#include "Query.h"
#include "SheetImport.h"
#include "SpreadsheetApp.h"

using namespace corvane;
using namespace corvane::test;

Q_DECLARE_METATYPE(DuplicateChoice)

namespace {

const QDateTime kImportTime(QDate(2025, 6, 1), QTime(10, 0, 0));
const QString kImportTimeText = QStringLiteral("2025-06-01 10:00:00");

void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Scans the file and imports it with the layout its header suggests.
ImportTotals importFile(ImportDatabase& db, const QString& path,
                        DuplicateChoice choice = DuplicateChoice::Skip,
                        const ImportProgress& progress = {}) {
    const SheetScan scan = scanSheet(path, db.connection, {});
    SheetRecords records(readAgain(scan), scan.layout);
    return importCustomers(db.connection, records, choice, kImportTime, progress);
}

// 序号 + the eleven texts.
QStringList stored(qint64 key, QStringList texts) {
    texts.prepend(QString::number(key));
    return texts;
}

QStringList texts(const QString& name, const QString& linkman, const QString& contact,
                  const QString& editTime, const QString& remark) {
    return {name, linkman, contact, {}, {}, {}, {}, {}, editTime, {}, remark};
}

}  // namespace

class TestCustomerImport : public QObject {
    Q_OBJECT

private slots:
    void workbookLandsInTheFile();
    void moreThanTwelveColumns();
    void duplicateChoices_data();
    void duplicateChoices();
    void previewCounts();
    void cancelChangesNothing();
    void failureChangesNothing_data();
    void failureChangesNothing();
    void roundTripFromOwnExport_data();
    void roundTripFromOwnExport();
    void millionRows();
};

void TestCustomerImport::workbookLandsInTheFile() {
    ImportDatabase db;
    const ImportTotals totals =
        importFile(db, ImportSamples::file(QStringLiteral("xlsxwriter.xlsx")));
    QCOMPARE(totals.added, 4);
    QCOMPARE(totals.skipped, 0);
    const QList<QStringList> expected = {
        stored(1, texts("广州天河明珠贸易有限公司", "张三", "13800001234", "2024-03-05 14:20:00",
                        "第一行\n第二行")),
        stored(2, texts("Acme, \"Q\" Inc.", "1.5", "2", "2024-03-05 00:00:00", "公式文字")),
        // A time alone is no valid edit time: the import's time is stored.
        stored(3, texts("控制\x01字符去掉NUL", "", "TRUE", kImportTimeText, "0.3")),
        stored(4, texts("12345678901234600000", "-0.000001", "1999-12-31", kImportTimeText,
                        QString(32767, QLatin1Char('x')))),
        {"seq", "4"},
    };
    QCOMPARE(db.recordsInFile(), expected);
}

void TestCustomerImport::moreThanTwelveColumns() {
    ImportDatabase db;
    const QString path = ImportSamples::file(QStringLiteral("wide.xlsx"));
    const SheetScan scan = scanSheet(path, db.connection, {});
    QCOMPARE(scan.columns, 16);
    QCOMPARE(scan.layout.mapping.first(), columns::kNotImported);  // 序号
    QCOMPARE(scan.layout.mapping.mid(12), QList<int>(4, columns::kNotImported));
    importFile(db, path);
    const QStringList record = db.recordsInFile().first();
    QCOMPARE(record.first(), QStringLiteral("1"));  // a new key, not the file's 99
    QCOMPARE(record.mid(1, 8),
             QStringList({"值1", "值2", "值3", "值4", "值5", "值6", "值7", "值8"}));
    QCOMPARE(record.mid(9), QStringList({kImportTimeText, "值10", "值11"}));  // "值9" is no time
}

void TestCustomerImport::duplicateChoices_data() {
    QTest::addColumn<DuplicateChoice>("choice");
    QTest::addColumn<qint64>("added");
    QTest::addColumn<qint64>("updated");
    QTest::addColumn<qint64>("skipped");
    QTest::addColumn<QList<QStringList>>("records");
    const QStringList oldByContact =
        texts("老客户", "旧", "13800000001", "2020-01-01 00:00:00", "旧备注");
    const QStringList oldByName = texts("老单位", "旧", "", "2020-01-01 00:00:00", "");
    const QString t = kImportTimeText;
    QTest::newRow("skip") << DuplicateChoice::Skip << qint64(1) << qint64(0) << qint64(4)
                          << QList<QStringList>{stored(1, oldByContact),
                                                stored(2, oldByName),
                                                stored(3, texts("新客户", "甲", "139", t, "")),
                                                {"seq", "3"}};
    QTest::newRow("update") << DuplicateChoice::Update << qint64(1) << qint64(3) << qint64(1)
                            << QList<QStringList>{
                                   stored(1, texts("改名", "乙", "13800000001", t, "新备注")),
                                   stored(2, texts("老单位", "丙", "", t, "")),
                                   stored(3, texts("新客户", "丁", "139", t, "")),
                                   {"seq", "3"}};
    QTest::newRow("add anyway") << DuplicateChoice::AddAnyway << qint64(4) << qint64(0) << qint64(1)
                                << QList<QStringList>{
                                       stored(1, oldByContact),
                                       stored(2, oldByName),
                                       stored(3, texts("改名", "乙", "13800000001", t, "新备注")),
                                       stored(4, texts("老单位", "丙", "", t, "")),
                                       stored(5, texts("新客户", "甲", "139", t, "")),
                                       stored(6, texts("新客户", "丁", "139", t, "")),
                                       {"seq", "6"}};
}

void TestCustomerImport::duplicateChoices() {
    QFETCH(DuplicateChoice, choice);
    QFETCH(qint64, added);
    QFETCH(qint64, updated);
    QFETCH(qint64, skipped);
    QFETCH(QList<QStringList>, records);
    ImportDatabase db;
    db.insert(texts("老客户", "旧", "13800000001", "2020-01-01 00:00:00", "旧备注"));
    db.insert(texts("老单位", "旧", "", "2020-01-01 00:00:00", ""));
    const QString path = db.dir.file(QStringLiteral("dups.csv"));
    // By contact, by name (no contact), new, the new one again, an empty row.
    writeText(path,
              "客户名称,联系人,电话,备注\n"
              "改名,乙,13800000001,新备注\n"
              "老单位,丙,,\n"
              "新客户,甲,139,\n"
              "新客户,丁,139,\n"
              ",,,\n");
    const ImportTotals totals = importFile(db, path, choice);
    QCOMPARE(totals.added, added);
    QCOMPARE(totals.updated, updated);
    QCOMPARE(totals.skipped, skipped);
    QCOMPARE(db.recordsInFile(), records);
}

void TestCustomerImport::previewCounts() {
    ImportDatabase db;
    db.insert(texts("老客户", "旧", "13800000001", "", ""));
    const QString path = db.dir.file(QStringLiteral("counts.csv"));
    writeText(path,
              "\n"
              "公司,手机\n"
              "老客户改名,13800000001\n"  // the existing record's contact
              "甲,\n"
              "甲,\n"  // an earlier row's name
              "乙,1\n"
              ",\n"
              "丙,1\n");  // an earlier row's contact
    SheetScan scan = scanSheet(path, db.connection, {});
    QVERIFY(scan.layout.firstRowIsHeader);
    QCOMPARE(scan.layout.mapping, QList<int>({0, 2}));
    QCOMPARE(scan.firstRows.size(), 7);
    QCOMPARE(scan.counts.toAdd, 2);
    QCOMPARE(scan.counts.duplicates, 3);
    QCOMPARE(scan.counts.empty, 1);

    // The user says the first row is data and maps the second column nowhere:
    // the header becomes a record and only names count.
    ImportLayout layout{{0, columns::kNotImported}, false};
    const ImportCounts counts = countRecords(scan, layout, db.connection, {});
    QCOMPARE(counts.toAdd, 5);  // 公司, 老客户改名, 甲, 乙, 丙
    QCOMPARE(counts.duplicates, 1);
    QCOMPARE(counts.empty, 1);
}

void TestCustomerImport::cancelChangesNothing() {
    ImportDatabase db;
    db.insert(texts("老客户", "", "1", "", ""));
    const QList<QStringList> before = db.recordsInFile();
    const QString path = db.dir.file(QStringLiteral("many.csv"));
    writeText(path, numberedCustomersCsv(5000));
    qint64 seen = 0;
    QVERIFY_THROWS_EXCEPTION(ImportCancelled,
                             importFile(db, path, DuplicateChoice::Skip, [&](qint64 records, int) {
                                 seen = records;
                                 return records < 3000;
                             }));
    QVERIFY(seen >= 3000);
    QCOMPARE(db.recordsInFile(), before);
    // The connection is fit for the next command.
    importFile(db, path);
    QCOMPARE(db.recordsInFile().size(), 5002);
}

void TestCustomerImport::failureChangesNothing_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad file after many rows") << QByteArray("甲,\"没有结束\n") << "引号没有结束";
    QTest::newRow("failure while writing") << QByteArray() << "写入失败";
}

void TestCustomerImport::failureChangesNothing() {
    QFETCH(QByteArray, tail);
    QFETCH(QString, message);
    ImportDatabase db;
    db.insert(texts("老客户", "", "1", "", ""));
    const QList<QStringList> before = db.recordsInFile();
    const QString path = db.dir.file(QStringLiteral("fails.csv"));
    writeText(path, numberedCustomersCsv(2000) + tail);
    // The records are read straight away, without the scan that would have
    // found the bad end first.
    SheetRecords records(openSheet(path), {{0, 2}, true});
    const ImportProgress failing = [](qint64 n, int) -> bool {
        if (n >= 1000) throw Error(QStringLiteral("写入失败"));
        return true;
    };
    try {
        importCustomers(db.connection, records, DuplicateChoice::Skip, kImportTime,
                        tail.isEmpty() ? failing : ImportProgress());
        QFAIL("the import went through");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(db.recordsInFile(), before);
}

void TestCustomerImport::roundTripFromOwnExport_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow(".xls") << "导出数据.xls";
    QTest::newRow(".xlsx") << "导出数据.xlsx";
}

void TestCustomerImport::roundTripFromOwnExport() {
    QFETCH(QString, fileName);
    ImportDatabase source;
    const QList<QStringList> originals = {
        {"广州天河明珠贸易有限公司", "张三", "020-12345678", "经理", "电话营销", "跟进中", "私营",
         "贸易", "2024-03-05 14:20:00", "★★★", "第一行\r\n第二行"},
        {"0123", "  前导空格", "13800001234", "", "", "未成交", "", "", "2023-01-01 00:00:00", "",
         "1e3"},
        {"Acme, \"Q\" Inc.", "O'Neil", "", "CEO", "网络", "已成交", "外资", "IT",
         "2022-12-31 23:59:59", "★", "制表\t符"},
    };
    for (const QStringList& r : originals) source.insert(r);

    // Exported as 导出Excel does: the listing's header and rows, cell by cell.
    Query list(QStringLiteral("FDQuery1"), &source.connection);
    list.setSQL(QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc"));
    list.open();
    const QString path = source.dir.file(fileName);
    std::unique_ptr<SpreadsheetApp> excel = createSpreadsheetApp();
    excel->newWorkbook();
    for (int c = 0; c < list.fieldCount(); ++c) excel->setCell(1, c + 1, list.displayLabel(c));
    for (int r = 0; r < list.recordCount(); ++r)
        for (int c = 0; c < list.fieldCount(); ++c) excel->setCell(r + 2, c + 1, list.text(r, c));
    excel->saveAs(path);
    excel->closeWorkbook(false);
    excel->quit();
    list.close();

    ImportDatabase target;
    QCOMPARE(importFile(target, path).added, 3);
    const QList<QStringList> records = target.recordsInFile();
    // Newest first in the export, so in reverse order here, with new keys.
    for (int i = 0; i < 3; ++i) QCOMPARE(records[i], stored(i + 1, originals[2 - i]));
}

void TestCustomerImport::millionRows() {
    ImportDatabase db;
    const QString path = db.dir.file(QStringLiteral("million.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("客户名称,联系方式,备注\n");
        QByteArray block;
        for (int i = 0; i < 1'000'001; ++i) {
            block += "客户" + QByteArray::number(i) + ",1" + QByteArray::number(i) + ",备注\n";
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    // Straight to the import (the preview's scan reads the same way).
    QList<int> percents;
    const ImportProgress progress = [&](qint64, int percent) {
        if (percents.isEmpty() || percents.last() != percent) percents << percent;
        return true;
    };
    SheetRecords records(openSheet(path), {{0, 2, 10}, true});
    const ImportTotals totals =
        importCustomers(db.connection, records, DuplicateChoice::Skip, kImportTime, progress);
    QCOMPARE(totals.added, 1'000'001);
    QVERIFY2(percents.size() > 50, "progress reported as the rows come in");
    QCOMPARE(percents.last(), 100);
    QCOMPARE(db.countInFile(), 1'000'001);
}

QTEST_GUILESS_MAIN(TestCustomerImport)
#include "test_customer_import.moc"
