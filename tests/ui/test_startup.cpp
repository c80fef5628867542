// The start-up sequence: a first start, a later start with its password
// check, and the ways a start fails. The window is never shown here; the
// seam stands in for the prompt and the message boxes.
#include <QDir>
#include <QFile>
#include <QTest>

#include "AdminPassword.h"
#include "Connection.h"
#include "Database.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "ScriptedTest.h"
#include "Settings.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

// makeDatabase encrypts its file with this key and writes the same one to the settings. A start-up
// test gets a key mismatch only by rewriting the settings afterwards.
const QString kKey = QStringLiteral("start-up-key");

// A database as a first start leaves it, with the given administrator password.
void makeDatabase(const test::ScratchDir& dir, const std::optional<QString>& adminPassword) {
    // The settings must hold the key used for the connection below, because a later start takes
    // its key from them.
    dir.writeSettings(kKey);
    Connection c;
    configureConnection(c, dir.databaseFile(), kKey);
    // The hash of "x" is a filler. The branch below either writes the requested password or
    // deletes the row, so nullopt means no administrator row at all, while an empty QString means
    // a stored hash of the empty text.
    createDatabase(c, hashAdminPassword(QStringLiteral("x")), QDate::currentDate());
    if (adminPassword)
        writeAdminPassword(c, hashAdminPassword(*adminPassword));
    else
        c.execSQL(QStringLiteral("DELETE FROM MyTable_Admin"));
}

// A file that cannot be opened reads as empty bytes. Callers take one copy before startUp and one
// after it, and compare the two.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A test prepares the folder and queues the prompt's answer first, because startUp asks and
// reports within the one call. Afterwards it reads what ModalScript recorded and whether the form
// counts as hidden, which is how a refused or failed start shows itself.
class TestStartup : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void firstStartCreatesTheFileAndShowsThePassword() {
        test::ScratchDir dir;
        MainWindow form;
        form.startUp();

        QVERIFY(!form.mainFormHidden());
        QCOMPARE(form.windowTitle(), QStringLiteral("Corvane1.0"));
        QVERIFY(QFileInfo(dir.databaseFile()).isFile());
        // The initial password and the database key are read back from the settings the start has
        // just written, so the test assumes no fixed value for either.
        const InstallSettings settings = Settings::read();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().first();
        QCOMPARE(box.text, QStringLiteral("系统初始化默认密码: ") + settings.initialAdminPassword);
        QCOMPARE(box.caption, QStringLiteral("Corvane"));
        QCOMPARE(box.icon, BoxIcon::None);
        QVERIFY(ModalScript::prompts().isEmpty());
        QVERIFY(!form.customerList()->isOpen());
        QCOMPARE(form.panelText(0), QString());
        // Only the customer connection outlives a first start, and the list stays closed with an
        // empty count panel until the user asks for a listing.
        QVERIFY(form.customerConnection().isOpen());
        QVERIFY(!form.adminConnection().isOpen());

        // The stored password is a hash of the initial password, never the text.
        Connection check;
        // Opening the file through a second connection also shows that the key in the settings is
        // the one the file was created with.
        configureConnection(check, dir.databaseFile(), settings.databasePassword);
        const std::optional<QString> stored = readAdminPassword(check);
        QVERIFY(stored && *stored != settings.initialAdminPassword);
        QVERIFY(verifyAdminPassword(stored, settings.initialAdminPassword));
    }

    void laterStartAcceptsThePassword() {
        test::ScratchDir dir;
        makeDatabase(dir, QStringLiteral("Secret1"));
        ModalScript::queuePrompt(QStringLiteral("Secret1"));
        MainWindow form;
        form.startUp();

        QVERIFY(!form.mainFormHidden());
        QCOMPARE(ModalScript::prompts().size(), 1);
        const ModalScript::PromptCall prompt = ModalScript::prompts().first();
        QCOMPARE(prompt.caption, QStringLiteral("权限验证"));
        QCOMPARE(prompt.prompt, QStringLiteral("输入管理密码"));
        QCOMPARE(prompt.passwordChar, QLatin1Char('*'));
        QVERIFY(ModalScript::boxes().isEmpty());
        QVERIFY(form.customerList()->isOpen());
        // Once the password is accepted the list is opened at once, so an empty table shows a
        // count of 0. After a first start the same panel holds no text.
        QCOMPARE(form.panelText(0), QStringLiteral("共0"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Corvane1.0"));
    }

    // In "stored", nullopt means no administrator row; in "entry" it means the prompt was
    // cancelled. The password must match exactly: "0123" and "123" are equal as numbers but differ
    // as texts, so that entry is refused.
    void laterStartRefuses_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("entry");
        using O = std::optional<QString>;
        QTest::newRow("other case") << O("Secret1") << O("secret1");
        QTest::newRow("trailing space") << O("Secret1") << O("Secret1 ");
        QTest::newRow("cancel") << O("Secret1") << O();
        QTest::newRow("empty entry") << O("Secret1") << O("");
        // A missing row is not the same as an empty password: an empty entry is refused here but
        // accepted when the hash of an empty text is stored.
        QTest::newRow("no row, empty entry") << O() << O("");
        QTest::newRow("no row, cancel") << O() << O();
        QTest::newRow("digits are not numbers") << O("0123") << O("123");
    }

    void laterStartRefuses() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, entry);
        test::ScratchDir dir;
        makeDatabase(dir, stored);
        const QByteArray before = fileBytes(dir.databaseFile());
        ModalScript::queuePrompt(entry);
        MainWindow form;
        form.startUp();

        QVERIFY(form.mainFormHidden());
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().text, QStringLiteral("密码验证错误."));
        QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::None);
        QVERIFY(!form.customerConnection().isOpen());
        QVERIFY(!form.customerList()->isOpen());
        // The connection is closed before the file is read again, so anything written on closing
        // would show up in the comparison.
        form.adminConnection().close();
        QCOMPARE(fileBytes(dir.databaseFile()), before);
    }

    // Cancelling counts as an empty entry, so it passes when the stored password is empty and
    // fails against "Secret1" in the refusal test.
    void emptyStoredPasswordLetsEmptyEntriesIn_data() {
        QTest::addColumn<std::optional<QString>>("entry");
        QTest::newRow("cancel") << std::optional<QString>();
        QTest::newRow("ok with nothing typed") << std::optional<QString>(QString());
    }

    void emptyStoredPasswordLetsEmptyEntriesIn() {
        QFETCH(std::optional<QString>, entry);
        test::ScratchDir dir;
        makeDatabase(dir, QString());
        ModalScript::queuePrompt(entry);
        MainWindow form;
        form.startUp();
        QVERIFY(!form.mainFormHidden());
        QCOMPARE(form.panelText(0), QStringLiteral("共0"));
    }

    // Each broken file ends the start with a message, before the prompt, and
    // is left exactly as it was.
    void laterStartFailuresEndTheProgram_data() {
        // The content "make" is a marker for a real database from makeDatabase; other content is
        // written to the file as it stands. An empty key means that no settings file is left in
        // place.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << QByteArray(5000, 'z') << kKey
                                        << "无法打开数据库：密钥不正确，或文件不是本程序的数据库\nf"
                                           "ile is encrypted or is not a database.";
        QTest::newRow("another key") << QByteArray("make") << QStringLiteral("other key")
                                     << "无法打开数据库：密钥不正确，或文件不是本程序的数据库\nfile"
                                        " is encrypted or is not a database.";
        QTest::newRow("no Corvane.ini")
            << QByteArray("make") << QString()
            << "配置文件 %1 中没有 DatabasePassword，无法打开数据库文件.";
    }

    void laterStartFailuresEndTheProgram() {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, message);
        test::ScratchDir dir;
        if (content == "make") {
            makeDatabase(dir, QStringLiteral("pw"));
            // makeDatabase has already written settings with the right key. They are removed so
            // that the row decides: "other key" is written in their place, while an empty key
            // leaves none.
            QFile::remove(Settings::iniPath());
            if (!key.isEmpty()) dir.writeSettings(key);
        } else {
            // This row has a valid key in the settings, so only the content of the file can make
            // the start fail.
            dir.writeSettings(key);
            QFile f(dir.databaseFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = fileBytes(dir.databaseFile());
        MainWindow form;
        form.startUp();

        QVERIFY(form.mainFormHidden());
        QVERIFY(ModalScript::prompts().isEmpty());
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::Critical);
        // Only the last row's message has a %1 for the settings path. For the others arg() returns
        // the text unchanged and merely logs a warning.
        QCOMPARE(ModalScript::boxes().first().text,
                 message.arg(QDir::toNativeSeparators(Settings::iniPath())));
        QVERIFY(!form.customerConnection().isOpen());
        form.adminConnection().close();
        QCOMPARE(fileBytes(dir.databaseFile()), before);
        // A failed start must not write new settings either, since the existing database was
        // encrypted with a key they would not contain.
        if (key.isEmpty()) QVERIFY(!QFile::exists(Settings::iniPath()));
    }

    // The path exists but is a directory, so the start does not go the way of a later one: the
    // failure is reported and the window still opens, where a broken file would have kept it
    // hidden.
    void folderNamedLikeTheFileIsNoFile() {
        test::ScratchDir dir;
        QVERIFY(QDir().mkpath(dir.databaseFile()));
        MainWindow form;
        form.startUp();
        QVERIFY(!form.mainFormHidden());
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::Critical);
        QCOMPARE(ModalScript::boxes().first().text,
                 QStringLiteral("找不到数据库文件或其所在文件夹，或没有打开它的权限\n"
                                "unable to open database file."));
        QVERIFY(QFileInfo(dir.databaseFile()).isDir());
        QVERIFY(!form.customerList()->isOpen());
    }

    void unwritableFolderShowsTheFailureAndOpensTheWindow() {
        // /proc takes no new files, whoever runs the test.
        setExecutableDirForTesting(QStringLiteral("/proc/self"));
        MainWindow form;
        form.startUp();
        // The override is undone before the checks, because a failing QVERIFY returns from the
        // function at once and would leave the other folder set for the tests that follow.
        setExecutableDirForTesting(QString());
        QVERIFY(!form.mainFormHidden());
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().icon, BoxIcon::Critical);
        QVERIFY(ModalScript::boxes().first().text.startsWith(QStringLiteral("无法写入配置文件")));
    }
};

CORVANE_WIDGET_TEST_MAIN(TestStartup)
#include "test_startup.moc"
