// The database file itself: a first start that is interrupted never leaves a
// file that blocks the program, a file with data is never overwritten, the
// file and its journal are the owner's alone, and a file removed or replaced
// while the program runs makes every change fail with a message instead of
// vanishing at exit.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "UiFixture.h"

using namespace corvane;

namespace {

const QString kKey = QStringLiteral("reliability-key");

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A database file in `dir` with the given statements run on it.
void makeFile(const test::ScratchDir& dir, const QStringList& statements,
              const QString& key = kKey) {
    Connection c;
    configureConnection(c, dir.databaseFile(), key);
    for (const QString& sql : statements) c.execSQL(sql);
}

}  // namespace

class TestDatabaseFile : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void whatLiesAtThePath_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        const int missing = int(DatabaseFileState::Missing);
        const int unfinished = int(DatabaseFileState::Unfinished);
        const int present = int(DatabaseFileState::Present);
        QTest::newRow("nothing") << "nothing" << missing;
        QTest::newRow("a folder") << "folder" << missing;
        QTest::newRow("zero bytes") << "empty" << unfinished;
        QTest::newRow("customer table only, no rows") << "customer table" << unfinished;
        QTest::newRow("customer table with a row") << "customer row" << present;
        QTest::newRow("administrator table without its row") << "admin table" << present;
        QTest::newRow("complete") << "complete" << present;
        QTest::newRow("another key") << "other key" << present;
        QTest::newRow("not a database") << "garbage" << present;
    }

    void whatLiesAtThePath() {
        QFETCH(QString, kind);
        QFETCH(int, state);
        test::ScratchDir dir;
        const QString file = dir.databaseFile();
        const QString table = QStringLiteral("CREATE TABLE MyTable(序号 integer, 客户名称 text)");
        if (kind == "folder") QVERIFY(QDir().mkpath(file));
        if (kind == "empty") QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        if (kind == "customer table") makeFile(dir, {table});
        if (kind == "customer row") makeFile(dir, {table, "INSERT INTO MyTable VALUES(1, 'a')"});
        if (kind == "admin table") makeFile(dir, {"CREATE TABLE MyTable_Admin(密码 text)"});
        if (kind == "other key") makeFile(dir, {table}, QStringLiteral("other"));
        if (kind == "garbage") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        if (kind == "complete") {
            Connection c;
            configureConnection(c, file, kKey);
            createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        }
        const QByteArray before = fileBytes(file);
        QCOMPARE(int(databaseFileState(file, kKey)), state);
        QCOMPARE(fileBytes(file), before);  // looking changes nothing
        if (kind == "nothing") QVERIFY(!QFile::exists(file));
    }

    // What was there is replaced only when it holds nothing; a file with data
    // stays byte for byte.
    void creationReplacesOnlyWhatHoldsNothing_data() {
        QTest::addColumn<bool>("withData");
        QTest::newRow("unfinished file") << false;
        QTest::newRow("file with data") << true;
    }

    void creationReplacesOnlyWhatHoldsNothing() {
        QFETCH(bool, withData);
        test::ScratchDir dir;
        QStringList statements{"CREATE TABLE MyTable(序号 integer, 客户名称 text)"};
        if (withData) statements << "INSERT INTO MyTable VALUES(1, '珍贵的客户')";
        makeFile(dir, statements);
        const QByteArray before = fileBytes(dir.databaseFile());
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        if (withData) {
            QVERIFY_THROWS_EXCEPTION(StoreError, createDatabase(c, "h", QDate::currentDate()));
            QCOMPARE(fileBytes(dir.databaseFile()), before);
        } else {
            createDatabase(c, QStringLiteral("h"), QDate::currentDate());
            QCOMPARE(c.execSQLScalar("SELECT count(*) FROM MyTable_Admin"),
                     std::optional<QString>("1"));
        }
        // Nothing of the creation is left beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"SQLiteTest.sdb"});
    }

    // The case: a 0-byte file beside a valid Corvane.ini made every
    // start fail with "no such table: MyTable_Admin.". Now it is a first start.
    void emptyFileBesideSettingsIsAFirstStart() {
        test::ScratchDir dir;
        dir.writeSettings(kKey, QStringLiteral("246810"));
        QVERIFY(QFile(dir.databaseFile()).open(QIODevice::WriteOnly));
        MainWindow form;
        form.startUp();
        QVERIFY(!form.mainFormHidden());
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().text, QStringLiteral("系统初始化默认密码: 246810"));
        QCOMPARE(form.customerConnection().execSQLScalar("SELECT count(*) FROM MyTable_Admin"),
                 std::optional<QString>("1"));
    }

    // Owner-only whatever the umask: the file, and the journal that the
    // engine creates with the file's mode while a change is written.
    void fileAndJournalAreTheOwnersAlone() {
        test::ScratchDir dir;
        const mode_t previous = ::umask(0);
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        c.execSQL(QStringLiteral("BEGIN"));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('甲')"));
        const int journalMode = modeOf(dir.databaseFile() + QStringLiteral("-journal"));
        c.execSQL(QStringLiteral("COMMIT"));
        ::umask(previous);
        QCOMPARE(modeOf(dir.databaseFile()), 0600);
        QCOMPARE(journalMode, 0600);
        // A file that a plain connection creates is the owner's alone too.
        Connection other;
        configureConnection(other, dir.file("other.sdb"), kKey);
        other.open();
        QCOMPARE(modeOf(dir.file("other.sdb")), 0600);
    }

    // Removed, or replaced by another file: writes are refused with the
    // message, reads go on from the open file, and nothing creates a new
    // empty file at the path. Put back, the file takes changes again.
    void removedOrReplacedFileRefusesWrites_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced") << true;
    }

    void removedOrReplacedFileRefusesWrites() {
        QFETCH(bool, replace);
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('甲')"));
        const QString aside = dir.file("moved away.sdb");
        QVERIFY(QFile::rename(dir.databaseFile(), aside));
        if (replace) QVERIFY(QFile::copy(aside, dir.databaseFile()));

        try {
            c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('乙')"));
            QFAIL("a write went to a file that is gone");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("已被删除、移走或替换")),
                     qPrintable(e.message()));
        }
        QCOMPARE(c.execSQLScalar("SELECT count(*) FROM MyTable"), std::optional<QString>("1"));
        // Reopening does not bring an empty file back.
        c.close();
        if (!replace) {
            QVERIFY_THROWS_EXCEPTION(StoreError, c.open());
            QVERIFY(!QFile::exists(dir.databaseFile()));
        }
        // Put back, it takes changes again.
        QFile::remove(dir.databaseFile());
        QVERIFY(QFile::rename(aside, dir.databaseFile()));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('丙')"));
        QCOMPARE(c.execSQLScalar("SELECT count(*) FROM MyTable"), std::optional<QString>("2"));
    }

    // Inside a transaction the file is checked at its first change and again
    // at COMMIT: a bulk insert does not stat the file per row, and a file
    // removed meanwhile does not take the transaction with it.
    void fileRemovedDuringATransactionRefusesTheCommit() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), kKey);
        createDatabase(c, QStringLiteral("h"), QDate::currentDate());
        c.execSQL(QStringLiteral("BEGIN"));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('甲')"));
        QVERIFY(QFile::remove(dir.databaseFile()));
        c.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('乙')"));
        QVERIFY_THROWS_EXCEPTION(StoreError, c.execSQL(QStringLiteral("COMMIT")));
        c.execSQL(QStringLiteral("ROLLBACK"));
        QVERIFY(!QFile::exists(dir.databaseFile()));
    }

    // In the window: 添加 and 修改密码 on a removed file show the message, the
    // typed texts stay, and no file appears.
    void windowKeepsItsTextsWhenTheFileIsGone() {
        test::StartedWindow w;
        w.add(QStringLiteral("已保存"));
        QVERIFY(QFile::remove(w.dir.databaseFile()));
        MainWindow& f = *w.form;
        auto* name = f.control<QLineEdit>("LabeledEdit_name");
        f.setControlText(name, QStringLiteral("未保存的客户"));
        try {
            f.records().addCustomer();
            QFAIL("the add did not fail");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("修改没有保存")), qPrintable(e.message()));
        }
        QCOMPARE(f.controlText(name), QStringLiteral("未保存的客户"));
        QCOMPARE(w.listedNames(), QStringList{"已保存"});

        QVERIFY_THROWS_EXCEPTION(StoreError, f.admin().changeAdminPassword());
        QVERIFY(!QFile::exists(w.dir.databaseFile()));
    }
};

CORVANE_WIDGET_TEST_MAIN(TestDatabaseFile)
#include "test_database_file.moc"
