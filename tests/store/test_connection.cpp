// The data-access layer over SQLCipher: encryption, options, the text rules,
// binding order, scalar reads and the engine's messages.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "Schema.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

// Exercises the connection layer on real encrypted files, mostly in a scratch directory made for
// the one case. A case configures a Connection, lets open() or the first statement create the
// file, then checks it through SQL, the raw bytes or the StoreError that was thrown. Statements
// open a closed connection by themselves, so many cases go straight from configureConnection to
// execSQL. The key is shared, so what differs between cases is the file and the options, except
// where a wrong key is the point.
const QString kKey = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");

QString pragma(Connection& c, const char* name) {
    return c.execSQLScalar(QString::fromLatin1("PRAGMA %1").arg(QLatin1String(name))).value_or("?");
}

}  // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    // The path holds a semicolon on purpose: parameters are kept as separate list items, so a
    // separator inside a value must not split it. Configuring touches no file and leaves the
    // connection closed.
    void connectionStringGivesExactlyThreeParams() {
        Connection c;
        configureConnection(c, QStringLiteral("/tmp/x;y/SQLiteTest.sdb"), kKey);
        QCOMPARE(c.params(), (QStringList{QStringLiteral("DriverID=SQLite"),
                                          QStringLiteral("Database=/tmp/x;y/SQLiteTest.sdb"),
                                          QStringLiteral("Password=") + kKey}));
        QCOMPARE(c.databaseFile(), QStringLiteral("/tmp/x;y/SQLiteTest.sdb"));
        QVERIFY(!c.isOpen());
    }

    void reconfiguringClosesTheConnection() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        c.open();
        QVERIFY(c.isOpen());
        // Same file and same key as before: the connection is closed even when nothing changes, so
        // callers must expect to reopen after each configuration.
        configureConnection(c, dir.databaseFile(), kKey);
        QVERIFY(!c.isOpen());
    }

    void fileIsEncryptedAndOpensOnlyWithItsKey() {
        test::ScratchDir dir;
        {
            // The block ends this connection's life before the file is read raw and opened by
            // others below.
            Connection c;
            configureConnection(c, dir.databaseFile(), kKey);
            c.execSQL(schema::kCreateCustomerTable);
            c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES(:n)"),
                      {QStringLiteral("张三")});
        }
        QFile raw(dir.databaseFile());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // A plain SQLite file starts with this text. An encrypted one must show neither the
        // header, nor a stored value in its UTF-8 form, nor the schema, which SQLite keeps as the
        // literal CREATE statements.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains(QStringLiteral("张三").toUtf8()));
        QVERIFY(!bytes.contains("CREATE TABLE"));

        Connection wrong;
        configureConnection(wrong, dir.databaseFile(), QStringLiteral("another key"));
        try {
            // Setting a key does not test it; the engine notices a wrong one when it first reads a
            // page. open() therefore has to read from the file, so that the failure appears here
            // and not at some later statement.
            wrong.open();
            QFAIL("a wrong key opened the file");
        } catch (const StoreError& e) {
            // A page decrypted with the wrong key is just noise, so the engine cannot tell a wrong
            // key from a file that is no database and reports both alike.
            QCOMPARE(e.code(), SQLITE_NOTADB);
            QCOMPARE(e.message(), QStringLiteral("file is encrypted or is not a database"));
        }
        QVERIFY(!wrong.isOpen());

        Connection right;
        configureConnection(right, dir.databaseFile(), kKey);
        QCOMPARE(right.execSQLScalar(QStringLiteral("SELECT 客户名称 FROM MyTable")),
                 std::optional<QString>(QStringLiteral("张三")));
    }

    void openAppliesTheOptions() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        c.open();
        // Cache size, locking mode, synchronous and foreign keys belong to the connection and are
        // not stored in the file, so open() has to set them each time. A positive cache size
        // counts pages: 10000 pages of 4096 bytes are about 41 MB.
        QCOMPARE(pragma(c, "cache_size"), QStringLiteral("10000"));
        QCOMPARE(pragma(c, "locking_mode"), QStringLiteral("exclusive"));
        QCOMPARE(pragma(c, "synchronous"), QStringLiteral("2"));  // FULL
        QCOMPARE(pragma(c, "journal_mode"), QStringLiteral("delete"));
        QCOMPARE(pragma(c, "foreign_keys"), QStringLiteral("1"));
        QCOMPARE(pragma(c, "encoding"), QStringLiteral("UTF-8"));
        QCOMPARE(pragma(c, "cipher_page_size"), QStringLiteral("4096"));
    }

    void pathWithChineseFolderWorks() {
        test::ScratchDir dir;
        const QString folder = dir.file(QStringLiteral("客户资料 目录"));
        QVERIFY(QDir().mkpath(folder));
        // The file goes inside the new folder, not to the scratch directory's usual path, so both
        // the Chinese characters and the blank are part of the path the engine gets.
        const QString file = QDir(folder).filePath(QStringLiteral("SQLiteTest.sdb"));
        Connection c;
        configureConnection(c, file, kKey);
        c.execSQL(schema::kCreateAdminTable);
        c.close();
        // Looking the file up through Qt shows that the engine created it under exactly this name;
        // a wrongly encoded path would have produced another one.
        QVERIFY(QFile::exists(file));
        c.open();
        QCOMPARE(c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable_Admin")),
                 std::optional<QString>(QStringLiteral("0")));
    }

    void textRules_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        // Trailing characters up to and including the blank are cut; leading and inner ones stay.
        QTest::newRow("trailing blanks") << "张三  "
                                         << "张三";
        QTest::newRow("trailing tab and line breaks") << "备注\t\r\n\r\n"
                                                      << "备注";
        QTest::newRow("leading blanks stay") << "  李四"
                                             << "  李四";
        QTest::newRow("inner line breaks stay") << "一\r\n二\r\n"
                                                << "一\r\n二";
        QTest::newRow("only blanks become empty") << "   "
                                                  << "";
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x01b" would be one character, not \x01 and b. Only the final \x1f goes, as it is below
        // the blank; the inner \x01 stays.
        QTest::newRow("control characters") << QString(
                                                   "a\x01"
                                                   "b\x1f")
                                            << QString(
                                                   "a\x01"
                                                   "b");
        // This row and the next two look like numbers. A column with numeric affinity would turn
        // them into 123, 1.5 and 1000.
        QTest::newRow("leading zero kept") << "0123"
                                           << "0123";
        QTest::newRow("decimal kept") << "1.50"
                                      << "1.50";
        QTest::newRow("exponent kept") << "1e3"
                                       << "1e3";
        QTest::newRow("telephone") << "010-12345678"
                                   << "010-12345678";
        QTest::newRow("japanese and emoji") << "日本語テキスト😀👍"
                                            << "日本語テキスト😀👍";
        QTest::newRow("quotes and SQL") << "O'Brien\"; DROP TABLE MyTable; --"
                                        << "O'Brien\"; DROP TABLE MyTable; --";
        // Each character takes three bytes in UTF-8, so a value is 30000 bytes and runs over
        // several 4096-byte pages.
        QTest::newRow("long text") << QString(10000, QChar(u'长')) << QString(10000, QChar(u'长'));
    }

    void textRules() {
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        c.execSQL(schema::kCreateCustomerTable);
        // Every text column of the customer table keeps the text as entered.
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称,联系方式,备注) VALUES(:a,:b,:c)"),
                  {entered, entered, entered});
        // The file is new for every data row, so this query needs no WHERE. typeof shows the
        // storage class, which would betray a telephone number turned into an integer.
        Statement s(c, QStringLiteral("SELECT 客户名称, 联系方式, 备注, typeof(联系方式), "
                                      "客户名称 IS NULL FROM MyTable"));
        QVERIFY(s.step());
        QCOMPARE(s.text(0), stored);
        QCOMPARE(s.text(1), stored);
        QCOMPARE(s.text(2), stored);
        QCOMPARE(s.text(3), QStringLiteral("text"));
        QCOMPARE(s.text(4), QStringLiteral("0"));  // never null, also when empty
    }

    void valuesAreBoundInTheOrderOfTheirMarkers() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        c.execSQL(schema::kCreateCustomerTable);
        // Values are matched to markers by position in the statement, whatever the markers are
        // called: the first value goes to 备注.
        c.execSQL(QStringLiteral("INSERT INTO MyTable(备注, 客户名称, 联系人) VALUES(:备注, "
                                 ":客户名称, :联系人)"),
                  {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        Statement s(c, QStringLiteral("SELECT 备注, 客户名称, 联系人 FROM MyTable"));
        QVERIFY(s.step());
        QCOMPARE(s.text(0), QStringLiteral("first"));
        QCOMPARE(s.text(1), QStringLiteral("second"));
        QCOMPARE(s.text(2), QStringLiteral("third"));
        // The key is compared with a text of digits by its value.
        QCOMPARE(c.execSQL(QStringLiteral("UPDATE MyTable SET 备注=:备注 WHERE 序号=:序号"),
                           {QStringLiteral("x"), QStringLiteral("1")}),
                 1);
        // An empty key equals no integer key, so the update changes no row and execSQL returns 0
        // instead of raising an error.
        QCOMPARE(c.execSQL(QStringLiteral("UPDATE MyTable SET 备注=:备注 WHERE 序号=:序号"),
                           {QStringLiteral("x"), QString()}),
                 0);
    }

    void scalarReadsFirstColumnOrNothing() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        c.execSQL(schema::kCreateAdminTable);
        // No row and a NULL value both read as nothing; an empty password is a value.
        QCOMPARE(readAdminPassword(c), std::nullopt);
        c.execSQL(QStringLiteral("INSERT INTO MyTable_Admin(用户名, 密码) VALUES('a', NULL)"));
        QCOMPARE(readAdminPassword(c), std::nullopt);
        c.execSQL(QStringLiteral("INSERT INTO MyTable_Admin(用户名, 密码) VALUES('b', '')"));
        // The row with the NULL is still there, so the read has to get past it to the empty text
        // of 'b'. QString() equals any empty string; what counts is that the optional holds one.
        QCOMPARE(readAdminPassword(c), std::optional<QString>(QString()));
    }

    void errorsCarryTheEngineMessage() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        try {
            c.execSQL(QStringLiteral("SELECT * FROM NoSuchTable"));
            QFAIL("no error");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QStringLiteral("no such table: NoSuchTable"));
        }
        try {
            // MyTable does not exist here either, but parsing comes before the lookup of names, so
            // the syntax error is the one reported.
            c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号="));
            QFAIL("no error");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QStringLiteral("near \"=\": syntax error"));
        }
    }

    void openFailuresAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << "garbage"
                                        << "file is encrypted or is not a database";
        QTest::newRow("a folder") << "folder"
                                  << "unable to open database file";
    }

    void openFailuresAreReported() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        test::ScratchDir dir;
        if (kind == QLatin1String("folder")) {
            // A directory now stands where the database file should be.
            QVERIFY(QDir().mkpath(dir.databaseFile()));
        } else {
            QFile f(dir.databaseFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file must have content, since SQLite takes an empty file for a new database.
            // 8192 bytes are two full pages of 4096.
            f.write(QByteArray(8192, 'x'));
        }
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        try {
            c.open();
            QFAIL("opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(!c.isOpen());
    }

    void twoConnectionsShareTheFile() {
        test::ScratchDir dir;
        Connection a(QStringLiteral("FDConnection1"));
        Connection b(QStringLiteral("FDConnection2admin"));
        configureConnection(a, dir.databaseFile(), kKey);
        configureConnection(b, dir.databaseFile(), kKey);
        a.execSQL(schema::kCreateAdminTable);
        a.execSQL(schema::kInsertAdmin, {"admin", "x", "2026-01-01"});
        // Neither connection is closed between the steps: b must see a's "x", then a must see b's
        // "y". An outdated read on a would still give "x".
        QCOMPARE(readAdminPassword(b), std::optional<QString>(QStringLiteral("x")));
        writeAdminPassword(b, QStringLiteral("y"));
        QCOMPARE(readAdminPassword(a), std::optional<QString>(QStringLiteral("y")));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
