// Which customers a filter text finds: texts anywhere in any searched field,
// digits, full-width forms, pinyin initials and syllables (also the other
// readings of polyphonic characters), several words, and input that looks
// like query syntax or SQL. Every case is answered twice, through the index
// and by reading every record, and both must give the expected records.
#include <QTest>

#include "SearchFixture.h"

using namespace corvane;
using namespace corvane::test;

// The same seven records go into two tables, and only the first gets a search index. Each row of
// finds_data() is then run by finds() against both connections, so a filter passes only if the
// index and the plain reading agree with the hand-written list. The tables are made once in
// initTestCase() and shared by every row, which works because no test changes them. The letters A
// to G in finds_data() are the customers' names in the order fill() inserts them.
class TestSearchMatch : public QObject {
    Q_OBJECT

    std::unique_ptr<CustomerTable> indexed_;
    std::unique_ptr<CustomerTable> plain_;

    static void fill(CustomerTable& t) {
        t.insert(customer("广州天河明珠贸易有限公司", "张三", "13812345678", "客户对价格比较敏感"));
        t.insert(customer("盛世小卖部", "李四", "020-87654321", "下周再联系"));
        t.insert(
            customer("Acme Trading 42", "John Smith", "acme@example.com", "Follow up next week."));
        t.insert(customer("重庆长安汽车", "曾小贤", "023-6666"));
        // Full-width letters and digits on the record's side; the filter ａｃｍｅ tests the same
        // folding from the filter's side.
        t.insert(customer("ＡＢＣ全角公司", "王五", "１２３４５"));
        // Wildcards, quotes and operator words stand here as plain text. After C++ unescaping the
        // contact is a\b\c with single backslashes, and the remark would end a quoted SQL literal
        // if it were pasted into a statement.
        t.insert(customer("100% 纯\"天然\"_食品*店 OR NEAR", "赵六", "a\\b\\c",
                          "x' OR '1'='1; DROP TABLE MyTable; --"));
        t.insert(customer("银行大厦", "单田芳", "0755-1234"));
    }

private slots:
    void initTestCase() {
        indexed_ = std::make_unique<CustomerTable>();
        fill(*indexed_);
        QVERIFY(search::buildIndex(indexed_->connection));
        // Without this check a missing index could go unnoticed, with both tables answering by
        // plain reading.
        QCOMPARE(search::indexState(indexed_->connection), search::IndexState::Current);
        plain_ = std::make_unique<CustomerTable>();
        fill(*plain_);
        // The second table must stay without an index, or finds() would compare the index with
        // itself.
        QCOMPARE(search::indexState(plain_->connection), search::IndexState::Missing);
    }

    void cleanupTestCase() {
        indexed_.reset();
        plain_.reset();
    }

    void finds_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        const QString A = QStringLiteral("广州天河明珠贸易有限公司");
        const QString B = QStringLiteral("盛世小卖部");
        const QString C = QStringLiteral("Acme Trading 42");
        const QString D = QStringLiteral("重庆长安汽车");
        const QString E = QStringLiteral("ＡＢＣ全角公司");
        const QString F = QStringLiteral("100% 纯\"天然\"_食品*店 OR NEAR");
        const QString G = QStringLiteral("银行大厦");
        const QStringList none;

        QTest::newRow("start of a name") << "广州" << QStringList{A};
        QTest::newRow("middle of a name") << "天河" << QStringList{A};
        // QStringList comparison is ordered, so records must also come back in the order listed,
        // here A before E.
        QTest::newRow("end of names") << "公司" << QStringList{A, E};
        QTest::newRow("part of a shop's name") << "盛世小卖" << QStringList{B};
        // All but the last character occur in B, so a match on only part of the word would wrongly
        // find it.
        QTest::newRow("longer than the name") << "盛世小卖部门" << none;
        QTest::newRow("one character") << "贸" << QStringList{A};
        QTest::newRow("last character of a text") << "司" << QStringList{A, E};
        QTest::newRow("one character in two records") << "天" << QStringList{A, F};
        QTest::newRow("remark") << "客户对价格" << QStringList{A};
        // No text passed in fill() contains this word; the row relies on the fixture putting it
        // into each record.
        QTest::newRow("a text every record has") << "营销" << QStringList{A, B, C, D, E, F, G};
        QTest::newRow("digits in the middle") << "5678" << QStringList{A};
        QTest::newRow("digits after a dash") << "8765" << QStringList{B};
        QTest::newRow("whole number") << "13812345678" << QStringList{A};
        // A has 345 inside 13812345678, E has it only as ３４５, so E is found only when widths are
        // folded.
        QTest::newRow("digits, one full-width") << "345" << QStringList{A, E};
        QTest::newRow("digits at the start") << "0755" << QStringList{G};
        QTest::newRow("Latin, lower case") << "acme" << QStringList{C};
        QTest::newRow("Latin, upper case") << "ACME" << QStringList{C};
        QTest::newRow("Latin, full-width") << "ａｃｍｅ" << QStringList{C};
        // F's contact a\b\c must not match: the backslashes between the letters count.
        QTest::newRow("full-width record, plain filter") << "abc" << QStringList{E};
        QTest::newRow("mixed Chinese and Latin") << "ＡＢＣ全角" << QStringList{E};
        QTest::newRow("initials from the start") << "gzth" << QStringList{A};
        QTest::newRow("initials, upper case") << "GZTH" << QStringList{A};
        QTest::newRow("initials from the middle") << "thmz" << QStringList{A};
        QTest::newRow("initials of a person") << "zs" << QStringList{A};
        QTest::newRow("syllables") << "guangzhou" << QStringList{A};
        QTest::newRow("syllables from the middle") << "tianhe" << QStringList{A};
        QTest::newRow("syllables of a person") << "zhangsan" << QStringList{A};
        QTest::newRow("part of a syllable") << "guangzh" << QStringList{A};
        QTest::newRow("long syllables, checked") << "guangzhoutianhemingzhu" << QStringList{A};
        QTest::newRow("long initials, checked") << "gzthmzmyyx" << QStringList{A};
        // A's initials run g, z, t, h, m: gz is followed by t, so gzm is no unbroken run.
        QTest::newRow("initials not in a row") << "gzm" << none;
        // 重 reads zhong or chong, so 重庆 must answer to both zq and this row's neighbour cq.
        QTest::newRow("polyphonic: ICU's reading") << "zq" << QStringList{D};
        QTest::newRow("polyphonic: the name's reading") << "cq" << QStringList{D};
        QTest::newRow("polyphonic syllables") << "chongqing" << QStringList{D};
        QTest::newRow("polyphonic inside") << "yh" << QStringList{G};
        QTest::newRow("polyphonic surname") << "zx" << QStringList{D};
        // 单 is commonly dan but shan as a surname; the full spelling must work with the rarer
        // reading.
        QTest::newRow("polyphonic surname, other reading") << "shantianfang" << QStringList{G};
        QTest::newRow("two words, two fields") << "天河 张三" << QStringList{A};
        QTest::newRow("two words, pinyin and digits") << "gz 5678" << QStringList{A};
        // 天河 is only in A and 李四 only in B; all words must be met by one record.
        QTest::newRow("two words, two records") << "天河 李四" << none;
        QTest::newRow("words split by a full-width space") << "天河　张三" << QStringList{A};
        // As a LIKE wildcard this would find all seven records; taken literally, only F has it.
        QTest::newRow("percent") << "%" << QStringList{F};
        QTest::newRow("underscore") << "_" << QStringList{F};
        QTest::newRow("star") << "*" << QStringList{F};
        QTest::newRow("double quote") << "\"" << QStringList{F};
        QTest::newRow("quoted word") << "\"天然\"" << QStringList{F};
        QTest::newRow("OR") << "OR" << QStringList{F};
        QTest::newRow("NEAR") << "NEAR" << QStringList{F};
        QTest::newRow("backslash") << "\\" << QStringList{F};
        QTest::newRow("backslashes") << "a\\b\\c" << QStringList{F};
        QTest::newRow("SQL fragment") << "x' OR '1'='1" << QStringList{F};
        QTest::newRow("SQL statement") << "DROP TABLE MyTable; --" << QStringList{F};
        // Read as an operator, OR would find A and B. As three plain words it finds nothing, since
        // no record holds them all.
        QTest::newRow("query syntax") << "天河 OR 李四" << none;
        // As a prefix query this would find A through gz; the star is literal, and no text has it
        // after gz.
        QTest::newRow("prefix syntax") << "gz*" << none;
        QTest::newRow("1,000 characters") << QString(1000, QChar(u'天')) << none;
        // This makes 500 words of one character, all the same, so repeating a word must not narrow
        // the result: A and F, as for a single 天.
        QTest::newRow("1,000 characters, one word each")
            << QString(QStringLiteral("天 ")).repeated(500) << QStringList{A, F};
        QTest::newRow("no such text") << "不存在" << none;
    }

    void finds() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        // A failed QCOMPARE leaves the function, so the plain table is not asked when the indexed
        // one is already wrong.
        QCOMPARE(filtered(indexed_->connection, filter), expected);
        QCOMPARE(filtered(plain_->connection, filter), expected);
    }

    void blankFilterIsNoFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << "   ";
        QTest::newRow("full-width spaces and a tab") << "　\t　";
    }

    void blankFilterIsNoFilter() {
        QFETCH(QString, filter);
        QVERIFY(search::matchingKeys(indexed_->connection, filter).empty());
        // Shows that the empty key list above comes from the blank filter and not from an empty
        // table. The number must follow the count of inserts in fill().
        QCOMPARE(indexed_->connection.execSQLScalar("SELECT count(*) FROM MyTable"),
                 QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(TestSearchMatch)
#include "test_search_match.moc"
