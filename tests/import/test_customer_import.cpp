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

// Runs whole imports into a scratch encrypted database and compares the table afterwards, read
// back through a second connection, with the records expected. Most tests go through importFile,
// which scans a file against the customers already stored, plans what becomes of each row, notes
// the counts the plan promises and then reads the file again to write it. The plan is made before
// anything is written, and the rows must be read again under the layout they were planned with.
// Where an import has to fail part way, the table is read before and after and must be the same.
// Two tests build plan and records by hand to reach cases that importFile does not.
Q_DECLARE_METATYPE(DuplicateChoice)
Q_DECLARE_METATYPE(ImportCounts)

namespace {

// A fixed time, so that a record written by an import can be compared exactly and told from older
// ones, which carry dates of 2020.
const QDateTime kImportTime(QDate(2025, 6, 1), QTime(10, 0, 0));
// The same moment as the table stores it; the two constants must be changed together.
const QString kImportTimeText = QStringLiteral("2025-06-01 10:00:00");

// Writes the bytes as given: no text mode, so line ends are not translated, and an existing file
// is replaced. The file is closed on return, before the importer opens it.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The status items the program offers, for the count of the file's own words.
const FieldItems kItems = {
    {importfield::kStatus,
     {QStringLiteral("未成交"), QStringLiteral("跟进中"), QStringLiteral("已成交")}}};

// What the preview said and what the import did.
struct Outcome {
    // Counted from the plan under the same duplicate choice, before anything is written.
    ImportCounts preview;
    ImportTotals result;
    // The layout really used, with the changes of `adjust` in it.
    ImportLayout layout;
};

// Scans the file, plans it under the layout its headings suggest (changed by
// `adjust`, then planned again as the preview does) and imports it as planned.
Outcome importFile(ImportDatabase& db, const QString& path,
                   DuplicateChoice choice = DuplicateChoice::Skip,
                   const ImportProgress& progress = {},
                   const std::function<void(ImportLayout&)>& adjust = {}) {
    SheetScan scan;
    Outcome outcome;
    RowsPlan planned;
    {
        // The index is read from the table before the import and is gone at the end of this block,
        // so planning is over when importCustomers starts to write on the same connection.
        CustomerIndex index(db.connection);
        scan = scanSheet(path, index, kItems, {});
        outcome.layout = scan.layout;
        planned = scan.rowsPlan;
        // A changed layout can put other cells into the fields that customers are matched by, so
        // the plan from the scan no longer fits and is made anew from the scanned rows.
        if (adjust) {
            adjust(outcome.layout);
            planned = planRows(scan, outcome.layout, index, kItems, {});
        }
    }
    // The plan does not hold the duplicate choice: one plan can be counted under any of them, so
    // the choice is given here and again to importCustomers.
    outcome.preview = planned.plan.counts(choice);
    // The rows come from a second reading of the file. The layout must be the one planned with, or
    // the records would not be those the plan decided on.
    SheetRecords records(readAgain(scan), outcome.layout);
    outcome.result =
        importCustomers(db.connection, records, planned.plan, choice, kImportTime, progress);
    return outcome;
}

// The preview's four counts are the result's.
void compareCounts(const Outcome& o) {
    // Rows without content are part of `skipped` on both sides; they have no count of their own
    // among these four.
    QCOMPARE(o.result.added, o.preview.added);
    QCOMPARE(o.result.updated, o.preview.updated);
    QCOMPARE(o.result.skipped, o.preview.skipped);
    QCOMPARE(o.result.undecided, o.preview.undecided);
}

// 序号 + the eleven texts.
QStringList stored(qint64 key, QStringList texts) {
    // The list is a copy, so the caller's stays as it is. The key moves each text up by one: 编辑时间
    // is text 8 but column 9 of the record.
    texts.prepend(QString::number(key));
    return texts;
}

// Fills places 0, 1, 2, 8 and 10 of the eleven, in the column order of the INSERT. The rest are
// null strings, which compare equal to empty ones; tests set places such as 3 (职位), 5 (类型) or 9
// (级别) afterwards.
QStringList texts(const QString& name, const QString& linkman, const QString& contact,
                  const QString& editTime, const QString& remark) {
    return {name, linkman, contact, {}, {}, {}, {}, {}, editTime, {}, remark};
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows
// for its namesake. Each test makes its own ImportDatabase, so none depends on what another has
// stored.
class TestCustomerImport : public QObject {
    Q_OBJECT

private slots:
    void workbookLandsInTheFile();
    void moreThanTwelveColumns();
    void duplicateChoices_data();
    void duplicateChoices();
    void theSameListTwice();
    void updatesMatchTheTableAsItWas_data();
    void updatesMatchTheTableAsItWas();
    void ownersList();
    void headingsAndSynonyms_data();
    void headingsAndSynonyms();
    void editTimesTypedByHand_data();
    void editTimesTypedByHand();
    void cancelChangesNothing();
    void failureChangesNothing_data();
    void failureChangesNothing();
    void roundTripFromOwnExport_data();
    void roundTripFromOwnExport();
    void millionRows();
};

// Follows cells of different kinds into the text columns: dates, numbers, a truth value, a line
// break, a control character and a text of 32767 characters, the most an Excel cell can hold.
void TestCustomerImport::workbookLandsInTheFile() {
    ImportDatabase db;
    const Outcome o = importFile(db, ImportSamples::file(QStringLiteral("xlsxwriter.xlsx")));
    compareCounts(o);
    QCOMPARE(o.result.added, 4);
    QCOMPARE(o.result.skipped, 1);  // the sheet's row 5 has no cells
    // The last entry is the counter recordsInFile adds. Its 4 shows that the skipped row used up
    // no key.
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
    const Outcome o = importFile(db, path);
    compareCounts(o);
    // One entry for each column of the file, not of the table, so 16 here.
    QCOMPARE(o.layout.mapping.size(), 16);
    QCOMPARE(o.layout.mapping.first(), columns::kNotImported);  // 序号
    // 邮箱 and 地址 go into 备注; 网址 and 传真 are not imported.
    QCOMPARE(o.layout.mapping.mid(12), QList<int>({columns::kIntoRemark, columns::kIntoRemark,
                                                   columns::kNotImported, columns::kNotImported}));
    const QStringList record = db.recordsInFile().first();
    QCOMPARE(record.first(), QStringLiteral("1"));  // a new key, not the file's 99
    // Columns 1 to 8 of the record are the texts before 编辑时间.
    QCOMPARE(record.mid(1, 8),
             QStringList({"值1", "值2", "值3", "值4", "值5", "值6", "值7", "值8"}));
    // What the file has under 编辑时间 is not a date, so the import's time stands there. 备注 begins
    // with the text of its own column; each further column follows on a new line as heading, colon
    // and value.
    QCOMPARE(record.mid(9),
             QStringList({kImportTimeText, "值10", "值11\r\n邮箱：值12\r\n地址：值13"}));
}

// The file has five rows after its heading, one of them empty, so added, updated and skipped make
// five for each choice: 2+0+3, 2+1+2 and 4+0+1.
void TestCustomerImport::duplicateChoices_data() {
    QTest::addColumn<DuplicateChoice>("choice");
    QTest::addColumn<qint64>("added");
    QTest::addColumn<qint64>("updated");
    QTest::addColumn<qint64>("skipped");
    QTest::addColumn<QList<QStringList>>("records");
    // The 2020 date shows whether a record was touched, since an import without an edit time of
    // its own writes kImportTime.
    const QStringList oldByContact =
        texts("老客户", "旧", "13800000001", "2020-01-01 00:00:00", "旧备注");
    const QStringList oldByName = texts("老单位", "旧", "", "2020-01-01 00:00:00", "");
    const QString t = kImportTimeText;
    // 老单位 with another 联系人 is another customer; the second 新客户 repeats
    // the first one's 联系方式 and is skipped unless added anyway.
    QTest::newRow("skip") << DuplicateChoice::Skip << qint64(2) << qint64(0) << qint64(3)
                          << QList<QStringList>{stored(1, oldByContact),
                                                stored(2, oldByName),
                                                stored(3, texts("老单位", "丙", "", t, "")),
                                                stored(4, texts("新客户", "甲", "139", t, "")),
                                                {"seq", "4"}};
    // Record 1 is found by its 联系方式, keeps its key and takes the new name, contact person and
    // remark. The second 新客户 is still skipped: the row it repeats is new in this file, not a
    // stored record to update.
    QTest::newRow("update") << DuplicateChoice::Update << qint64(2) << qint64(1) << qint64(2)
                            << QList<QStringList>{
                                   stored(1, texts("改名", "乙", "13800000001", t, "新备注")),
                                   stored(2, oldByName),
                                   stored(3, texts("老单位", "丙", "", t, "")),
                                   stored(4, texts("新客户", "甲", "139", t, "")),
                                   {"seq", "4"}};
    // Only the empty row is left out, so keys 3 to 6 are given and the old records stay as they
    // were.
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
    // The order of the two inserts matters: it gives them the keys 1 and 2 that the expected
    // records name.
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
    const Outcome o = importFile(db, path, choice);
    compareCounts(o);
    QCOMPARE(o.result.added, added);
    QCOMPARE(o.result.updated, updated);
    QCOMPARE(o.result.skipped, skipped);
    QCOMPARE(o.result.undecided, 0);
    QCOMPARE(db.recordsInFile(), records);
}

// A customer without 联系方式 and one with it under the same name, imported
// once and then again to update them: each record keeps its own customer.
void TestCustomerImport::theSameListTwice() {
    ImportDatabase db;
    const QString path = ImportSamples::file(QStringLiteral("two_a.csv"));
    const Outcome first = importFile(db, path);
    compareCounts(first);
    QCOMPARE(first.result.added, 2);
    const QList<QStringList> imported = {
        stored(1, texts("A公司", "张三", "", kImportTimeText, "")),
        stored(2, texts("A公司", "李四", "13900000000", kImportTimeText, "")),
        {"seq", "2"}};
    QCOMPARE(db.recordsInFile(), imported);

    // Both customers are now in the table. The first has no 联系方式 and is matched by name and
    // contact person, the second by its number.
    const Outcome skipped = importFile(db, path);
    compareCounts(skipped);
    QCOMPARE(skipped.result.added, 0);
    QCOMPARE(skipped.result.skipped, 2);
    QCOMPARE(db.recordsInFile(), imported);

    // The updates write the same values again, the edit time too because kImportTime is fixed, so
    // the table must equal the first import. A mix-up would show as 张三 and 李四 changing places or
    // the number landing in record 1.
    const Outcome updated = importFile(db, path, DuplicateChoice::Update);
    compareCounts(updated);
    QCOMPARE(updated.result.added, 0);
    QCOMPARE(updated.result.updated, 2);
    QCOMPARE(updated.result.undecided, 0);
    QCOMPARE(db.recordsInFile(), imported);
}

void TestCustomerImport::updatesMatchTheTableAsItWas_data() {
    QTest::addColumn<DuplicateChoice>("choice");
    // In the order added, updated, skipped, undecided, empty. The empty row is counted in skipped
    // as well, so the first four add up to the file's eight rows.
    QTest::addColumn<ImportCounts>("counts");
    QTest::addColumn<QList<QStringList>>("changed");  // records 3, 6 and 7
    const QString t = kImportTimeText;
    QStringList old3 = texts("丙公司", "赵", "13800000001", "2020-01-01 00:00:00", "保留");
    old3[3] = QStringLiteral("经理");
    old3[5] = QStringLiteral("跟进中");
    // Row 2 of the data gives only 联系方式, 类型 and 编辑时间; name, contact person, 职位 and 备注 keep their
    // old values.
    QStringList new3 = old3;
    new3[2] = QStringLiteral("138-0000-0001");
    new3[5] = QStringLiteral("已成交");
    new3[8] = QStringLiteral("2024-01-02 03:04:05");
    // The record added by the 戊公司 row that has a number; it is the same under both choices.
    const QStringList new7 = texts("戊公司", "孙", "13911112222", t, "");
    // Updated are records 3 and 6. Undecided are the row matching records 1 and 2, the second row
    // for record 3 and the row matching 4 and 5. Skipped are 庚公司, which repeats a new row's
    // number, and the empty row.
    QTest::newRow("update") << DuplicateChoice::Update << ImportCounts{1, 2, 2, 3, 1}
                            << QList<QStringList>{stored(3, new3),
                                                  stored(6, texts("戊公司", "孙", "", t, "新备注")),
                                                  stored(7, new7)};
    // With nothing to update, the second row for record 3 is no conflict but simply skipped.
    // Skipped are thus the two rows for record 3, the one for record 6, 庚公司 and the empty row;
    // undecided remain the two rows that match two records each.
    QTest::newRow("skip") << DuplicateChoice::Skip << ImportCounts{1, 0, 5, 2, 1}
                          << QList<QStringList>{
                                 stored(3, old3),
                                 stored(6, texts("戊公司", "孙", "", "2020-01-01 00:00:00", "")),
                                 stored(7, new7)};
}

// Rows that match two records, or a record an earlier row matched, change
// nothing; an update changes only the fields whose cells are not empty; a
// record added by one row is no match for a later one.
void TestCustomerImport::updatesMatchTheTableAsItWas() {
    QFETCH(DuplicateChoice, choice);
    QFETCH(ImportCounts, counts);
    QFETCH(QList<QStringList>, changed);
    ImportDatabase db;
    const QString old = QStringLiteral("2020-01-01 00:00:00");
    db.insert(texts("甲公司", "王", "0571-86012345", old, ""));
    // Numbers are compared without their separators, so 0571-86012345, 057186012345 and the file's
    // 0571 8601 2345 are one number, and the file's first row matches two records.
    db.insert(texts("乙公司", "李", "057186012345", old, ""));  // the same digits
    QStringList third = texts("丙公司", "赵", "13800000001", old, "保留");
    third[3] = QStringLiteral("经理");
    third[5] = QStringLiteral("跟进中");
    db.insert(third);
    db.insert(texts("丁公司", "钱", "", old, ""));
    db.insert(texts("丁公司", "钱", "", old, ""));
    db.insert(texts("戊公司", "孙", "", old, ""));
    const QList<QStringList> before = db.recordsInFile();
    const QString path = db.dir.file(QStringLiteral("update.csv"));
    writeText(path,
              "客户名称,联系人,联系方式,类型,编辑时间,备注\n"
              "新甲,,0571 8601 2345,,,\n"                      // records 1 and 2
              ",,138-0000-0001,已成交,2024-01-02 03:04:05,\n"  // record 3
              "丙公司二,,13800000001,,,\n"                     // record 3 again
              "丁公司,钱,,,,\n"                                // records 4 and 5
              "戊公司,孙,13911112222,,,\n"  // new: 联系方式 is compared first
              "庚公司,吴,13911112222,,,\n"  // the new row's 联系方式
              "戊公司,孙,,,,新备注\n"       // record 6
              ",,,,,\n");
    const Outcome o = importFile(db, path, choice);
    compareCounts(o);
    // The number of empty rows is taken from the preview, so that the result can be compared as a
    // whole ImportCounts.
    ImportCounts result{o.result.added, o.result.updated, o.result.skipped, o.result.undecided,
                        o.preview.empty};
    QCOMPARE(result, counts);
    // `before` has records 1 to 6 at places 0 to 5 and the counter at 6. Record 3 is therefore at
    // place 2 and record 6 at place 5; the new record 7 goes in at 6 and pushes the counter to the
    // end.
    QList<QStringList> expected = before;
    expected[2] = changed[0];
    expected[5] = changed[1];
    expected.insert(6, changed[2]);
    expected.last() = QStringList{"seq", "7"};
    QCOMPARE(db.recordsInFile(), expected);
}

// The list as owners keep it: the headings under a title and a blank row,
// two phone columns into 联系方式, 地址 and 微信 into 备注, status words of
// their own; imported again, every row updates its own record.
void TestCustomerImport::ownersList() {
    ImportDatabase db;
    const QString path = ImportSamples::file(QStringLiteral("owners.xlsx"));
    // Replaces two of the file's status words by items of the program. 待回访 and 流失 are not named
    // here and are stored as they stand.
    const Outcome o = importFile(db, path, DuplicateChoice::Skip, {}, [](ImportLayout& layout) {
        layout.values[importfield::kStatus] = {{"意向客户", "跟进中"}, {"已签约", "已成交"}};
    });
    compareCounts(o);
    // Rows are counted from 1, with the title and the blank row included.
    QCOMPARE(o.layout.headingRow, 3);
    QCOMPARE(o.result.added, 5);
    QCOMPARE(o.result.skipped, 1);  // the blank row
    const QString t = kImportTimeText;
    // Adds 类型 (place 5) and 级别 (place 9) to what texts() fills.
    auto record = [&](const char* name, const char* linkman, const char* contact,
                      const char* status, const char* level, const char* remark) {
        QStringList r = texts(QString::fromUtf8(name), QString::fromUtf8(linkman),
                              QString::fromUtf8(contact), t, QString::fromUtf8(remark));
        r[5] = QString::fromUtf8(status);
        r[9] = QString::fromUtf8(level);
        return r;
    };
    const QList<QStringList> expected = {
        stored(1,
               record("杭州明远贸易有限公司", "王芳", "13800000000；0571-86012345", "跟进中", "A类",
                      "老客户介绍\r\n地址：杭州市西湖区文三路1号\r\n微信：wangfang88\r\n"
                      "业务员：小刘")),
        stored(2, record("宁波海川电子", "李强", "0574-87654321", "已成交", "VIP", "")),
        stored(3, record("绍兴顺达布业", "赵敏", "13912345678", "流失", "B类",
                         "价格太高\r\n地址：绍兴柯桥")),
        stored(4, record("温州小张五金", "张伟", "138 0000 1111", "待回访", "A类", "微信：zw_wz")),
        stored(5, record("嘉兴禾丰农业", "陈静", "13700000000", "跟进中", "★★★", "")),
        {"seq", "5"},
    };
    QCOMPARE(db.recordsInFile(), expected);

    // The file's words not among the items, with their rows.
    QList<QStringList> words;
    {
        // Scans the untouched file again, so the words are the file's own and not those they were
        // replaced by.
        CustomerIndex index(db.connection);
        const SheetScan scan = scanSheet(path, index, kItems, {});
        for (const FieldValue& v : scan.rowsPlan.values)
            words << QStringList{columns::fieldNames()[v.field], v.value, QString::number(v.rows)};
    }
    // Four status words for five rows: the fifth row has 跟进中, which is an item and so not listed.
    // kItems has no items for 级别, so its words are listed for all five rows, 2+1+1+1.
    QCOMPARE(words, QList<QStringList>({{"类型", "已签约", "1"},
                                        {"类型", "待回访", "1"},
                                        {"类型", "意向客户", "1"},
                                        {"类型", "流失", "1"},
                                        {"级别", "A类", "2"},
                                        {"级别", "B类", "1"},
                                        {"级别", "VIP", "1"},
                                        {"级别", "★★★", "1"}}));

    // No `adjust` this time, so the two status words are not replaced by the test again; what is
    // checked is that the rows find their records and that there are still five.
    const Outcome again = importFile(db, path, DuplicateChoice::Update);
    compareCounts(again);
    QCOMPARE(again.result.updated, 5);
    QCOMPARE(again.result.added, 0);
    QCOMPARE(again.result.undecided, 0);
    QCOMPARE(db.countInFile(), 5);
}

void TestCustomerImport::headingsAndSynonyms_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("headingRow");
    // One number for each column of the file: the place of its field among the eleven texts, from
    // 0 for 客户名称 to 10 for 备注, or one of the two constants below.
    QTest::addColumn<QList<int>>("mapping");
    const int n = columns::kNotImported;
    const int remark = columns::kIntoRemark;
    // Two columns may go to one field: 电话/手机 and 手机号码 both give 2. The headings are in row 3,
    // since the blank row counts.
    QTest::newRow("title, blank row, synonyms")
        << QByteArray(
               "客户名单（2025）\n\n公司名称, 电话/手机 ,手机号码,客户状态,重要程度,企业性质,"
               "所属行业,登记日期,岗位,联系地址,邮箱,QQ,负责人,传真\n甲,1,2,3,4,5,6,7,8,9,10,11,12,"
               "13\n")
        << 3 << QList<int>{0, 2, 2, 5, 9, 6, 7, 8, 3, remark, remark, remark, remark, n};
    // 客户 in row 1 could pass for a heading, but row 2 names three fields and wins. 序号 is
    // recognised and left out, as keys are given anew.
    QTest::newRow("the row naming most columns wins")
        << QByteArray("客户,说明\n序号,客户名称,联系人,联系方式\n1,甲,乙,3\n") << 2
        << QList<int>{n, 0, 1, 2};
    QTest::newRow("spaces, case, brackets")
        << QByteArray("手机 （电话）,Qq,公司性质\n1,2,3\n") << 1 << QList<int>{2, remark, 6};
    // Heading row 0 means there is none: row 1 is data already, and the columns are taken in the
    // table's order.
    QTest::newRow("no headings") << QByteArray("甲,乙,丙\n丁,戊,己\n") << 0 << QList<int>{0, 1, 2};
}

void TestCustomerImport::headingsAndSynonyms() {
    QFETCH(QByteArray, csv);
    QFETCH(int, headingRow);
    QFETCH(QList<int>, mapping);
    ImportDatabase db;
    const QString path = db.dir.file(QStringLiteral("headings.csv"));
    writeText(path, csv);
    // The scan needs an index even though the table is empty; nothing is imported here.
    CustomerIndex index(db.connection);
    const SheetScan scan = scanSheet(path, index, kItems, {});
    QCOMPARE(scan.layout.headingRow, headingRow);
    QCOMPARE(scan.layout.mapping, mapping);
}

void TestCustomerImport::editTimesTypedByHand_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QString day = QStringLiteral("2024-03-05 00:00:00");
    QTest::newRow("dashes") << "2024-3-5" << day;
    // Missing seconds become 00, and a day without a time becomes midnight.
    QTest::newRow("slashes and time") << "2024/03/05 8:05"
                                      << "2024-03-05 08:05:00";
    QTest::newRow("dots") << "2024.3.5" << day;
    QTest::newRow("年月日") << "2024年3月5日" << day;
    QTest::newRow("digits only") << "20240305" << day;
    QTest::newRow("blanks around") << "  2024-03-05 14:20:00 "
                                   << "2024-03-05 14:20:00";
    // It has the form of a date, but February has no 30th, so it counts as no date at all.
    QTest::newRow("no such day") << "2024-02-30" << kImportTimeText;
    QTest::newRow("words") << "去年三月" << kImportTimeText;
}

// Whatever form the file's 登记日期 has, a real date is kept; anything else
// gives the import's time.
void TestCustomerImport::editTimesTypedByHand() {
    QFETCH(QString, typed);
    // This local hides the helper stored() for the rest of the test.
    QFETCH(QString, stored);
    ImportDatabase db;
    const QString path = db.dir.file(QStringLiteral("dates.csv"));
    writeText(path, ("客户名称,登记日期\n甲," + typed + "\n").toUtf8());
    compareCounts(importFile(db, path));
    // Place 9 is 编辑时间, behind the key and eight texts. value() gives an empty string for a record
    // that is too short, so the comparison fails and the test does not crash.
    QCOMPARE(db.recordsInFile().first().value(9), stored);
}

void TestCustomerImport::cancelChangesNothing() {
    ImportDatabase db;
    db.insert(texts("老客户", "", "1", "", ""));
    const QList<QStringList> before = db.recordsInFile();
    const QString path = db.dir.file(QStringLiteral("many.csv"));
    writeText(path, numberedCustomersCsv(5000));
    qint64 seen = 0;
    // Returning false from the progress function cancels the import, which comes back as an
    // ImportCancelled exception.
    QVERIFY_THROWS_EXCEPTION(ImportCancelled,
                             importFile(db, path, DuplicateChoice::Skip, [&](qint64 records, int) {
                                 seen = records;
                                 return records < 3000;
                             }));
    // Shows that the cancel came after thousands of records and not at the start, so the unchanged
    // table means that they were taken back.
    QVERIFY(seen >= 3000);
    QCOMPARE(db.recordsInFile(), before);
    // The connection is fit for the next command.
    importFile(db, path);
    // The old customer, the 5000 new ones and the counter entry: 1 + 5000 + 1.
    QCOMPARE(db.recordsInFile().size(), 5002);
}

void TestCustomerImport::failureChangesNothing_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("message");
    // The opening quote is never closed, so the reader fails only after the 2000 good rows.
    QTest::newRow("bad file after many rows") << QByteArray("甲,\"没有结束\n") << "引号没有结束";
    // An empty tail leaves the file good; the test then makes the progress function throw.
    QTest::newRow("failure while writing") << QByteArray() << "写入失败";
}

void TestCustomerImport::failureChangesNothing() {
    QFETCH(QByteArray, tail);
    QFETCH(QString, message);
    ImportDatabase db;
    db.insert(texts("老客户", "", "1", "", ""));
    const QList<QStringList> before = db.recordsInFile();
    // Planned on the good rows; the rows are then read straight from the
    // file, as if it had changed since, without the scan that would have
    // found the bad end first.
    const QString good = db.dir.file(QStringLiteral("good.csv"));
    writeText(good, numberedCustomersCsv(2000));
    ImportPlan plan;
    {
        CustomerIndex index(db.connection);
        // Only the plan is kept. It covers the 2000 rows that both files have in common.
        plan = scanSheet(good, index, kItems, {}).rowsPlan.plan;
    }
    const QString path = db.dir.file(QStringLiteral("fails.csv"));
    writeText(path, numberedCustomersCsv(2000) + tail);
    // The layout written out: column 1 is 客户名称 (0), column 2 is 联系方式 (2), and the headings are in
    // row 1.
    SheetRecords records(openSheet(path), {{0, 2}, 1, {}, {}});
    // Stands in for a write that fails: the error is thrown inside importCustomers once 1000
    // records are through.
    const ImportProgress failing = [](qint64 n, int) -> bool {
        if (n >= 1000) throw Error(QStringLiteral("写入失败"));
        return true;
    };
    try {
        // With a tail, an empty progress function is passed, so the error can come only from
        // reading the file.
        importCustomers(db.connection, records, plan, DuplicateChoice::Skip, kImportTime,
                        tail.isEmpty() ? failing : ImportProgress());
        QFAIL("the import went through");
    } catch (const Error& e) {
        // The text is checked too, so that an error of another kind does not pass for the expected
        // one.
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
    // Texts a spreadsheet might change if it took them for numbers or trimmed them: 0123, 1e3,
    // leading blanks, and also quotes, a tab and a line break.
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
    // Sheet cells are counted from 1 and the query's fields and records from 0. Row 1 takes the
    // headings, so record 0 goes to row 2.
    for (int c = 0; c < list.fieldCount(); ++c) excel->setCell(1, c + 1, list.displayLabel(c));
    for (int r = 0; r < list.recordCount(); ++r)
        for (int c = 0; c < list.fieldCount(); ++c) excel->setCell(r + 2, c + 1, list.text(r, c));
    excel->saveAs(path);
    excel->closeWorkbook(false);
    excel->quit();
    list.close();

    ImportDatabase target;
    QCOMPARE(importFile(target, path).result.added, 3);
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
            // The number is a 1 followed by i, so 10, 11 and so on up to 11000000. No two are
            // alike, and no row is taken for a duplicate.
            block += "客户" + QByteArray::number(i) + ",1" + QByteArray::number(i) + ",备注\n";
            // Written in pieces of about 1 MiB, so the whole file is never held in memory; the
            // rest goes out after the loop.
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
        // Notes a percentage only when it changes, so the size of the list tells how finely
        // progress was reported.
        if (percents.isEmpty() || percents.last() != percent) percents << percent;
        return true;
    };
    // The file's three columns go to 客户名称 (0), 联系方式 (2) and 备注 (10), with the headings in row 1.
    const ImportLayout layout{{0, 2, 10}, 1, {}, {}};
    ImportPlan plan;
    {
        CustomerIndex index(db.connection);
        // Feeds the planner one record at a time and then takes the finished plan from it.
        ImportPlanner planner(index);
        SheetRecords rows(openSheet(path), layout);
        QStringList record;
        while (rows.next(record)) planner.add(record, rows.rowNumber());
        plan = planner.take();
    }
    QCOMPARE(plan.counts(DuplicateChoice::Skip).added, 1'000'001);
    // The first reader has run to its end, so the import gets a new one, with the same layout as
    // the plan.
    SheetRecords records(openSheet(path), layout);
    const ImportTotals totals =
        importCustomers(db.connection, records, plan, DuplicateChoice::Skip, kImportTime, progress);
    QCOMPARE(totals.added, 1'000'001);
    QVERIFY2(percents.size() > 50, "progress reported as the rows come in");
    QCOMPARE(percents.last(), 100);
    // Counted through a second connection, after the writing one has been closed.
    QCOMPARE(db.countInFile(), 1'000'001);
}

// Runs the tests under QCoreApplication, so no display is needed. The include after it brings in
// the moc code for Q_OBJECT, needed because the class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomerImport)
#include "test_customer_import.moc"
