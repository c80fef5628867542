// Backups with a password of their own, their restore, and the refusal of
// files that are not whole Corvane backups.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

#include "AutoBackup.h"
#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "Error.h"
#include "SafetyFixture.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

// Differs from test::kSafetyKey, so mixing up the two secrets shows, and its non-ASCII characters
// make the UTF-8 conversion matter.
const QString kBackupPassword = QStringLiteral("备份密码-2026");

// Returns the message of the StoreError that the action throws, or a null string when it ends
// normally, so an empty result means success to the callers. Other exceptions are not caught here.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.message();
    }
    return QString();
}

// Files beside the database other than the database itself.
QStringList leftovers(const QString& folder) {
    // Hidden files are listed so that a temporary file with a leading dot counts too. Subfolders
    // are not. For the database's own folder the list includes the database, and the expected
    // counts allow for it.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed check returns from this helper only: the calling test is marked as failed but runs
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets the time a file was last written.
void setWritten(const QString& path, const QDateTime& when) {
    QFile file(path);
    // WriteOnly alone would empty the file, and setFileTime needs the file to be open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as one of zero length.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test works in a scratch folder of its own, so the tests do not depend on their order.
// Refusals are checked from two sides: the message must name the right cause, and the database
// must still hold the same bytes as before the attempt.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // Opens one backup in four ways: checked with its password, with the engine's default rounds,
    // with the raised rounds, and checked with the database key in place of the password. The
    // first and third must succeed, the others must fail.
    void aBackupOpensWithItsOwnPasswordOnly() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 500);
        const QString target = dir.file(backup::defaultFileName(QDateTime::currentDateTime()));

        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);

        QCOMPARE(test::backupRows(target, kBackupPassword), test::customerRows(dir.databaseFile()));
        QVERIFY(QFileInfo(target).fileName().startsWith(QStringLiteral("Corvane备份-")));
        // The first customer's name is known to be in the table, so finding it in the raw bytes
        // would mean that the backup is not encrypted.
        QVERIFY(!readFile(target).contains("客户1"));
        // Its key is derived with many more rounds than the engine's default
        // (each guess costs that much): the default does not open it.
        bool openedWithDefaultRounds = true;
        // The flag starts as true and is cleared only by SQLITE_NOTADB, the engine's answer to a
        // key that does not fit. A successful open, or a failure for another reason such as a
        // missing file, therefore fails the test.
        try {
            engine::close(engine::openKeyed(target, kBackupPassword.toUtf8(), true));
        } catch (const StoreError& e) {
            openedWithDefaultRounds = e.code() != SQLITE_NOTADB;
        }
        QVERIFY(!openedWithDefaultRounds);
        // The engine's own derivation from the password opens it, as the
        // sqlcipher shell would with those rounds.
        sqlite3* byPassword =
            engine::openKeyed(target, kBackupPassword.toUtf8(), true, backup::kBackupKdfIterations);
        QCOMPARE(engine::scalar(byPassword, QStringLiteral("SELECT count(*) FROM MyTable")),
                 QStringLiteral("500"));
        engine::close(byPassword);
        const QString wrong =
            messageOf([&] { backup::openChecked(target, test::kSafetyKey.toUtf8()); });
        QVERIFY2(wrong.contains(QStringLiteral("密码不正确")), qPrintable(wrong));
        QCOMPARE(leftovers(dir.path()).size(), 2);  // the database and the backup
        // Masking leaves just the two read bits for group and others; an empty set means that
        // neither is granted.
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // The database is changed after the backup, in its rows (10 of 300 stay) and in the
    // administrator's hash, so the backup's state, the current state and a mixture of both can be
    // told apart.
    void restoreReplacesTheDatabaseAndKeepsTheFormerOne() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 300);
        const QString target = dir.file(QStringLiteral("b.cvbak"));
        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);
        const QStringList backedUp = test::customerRows(dir.databaseFile());
        {
            // The connection ends with this block, before the restore puts another file in the
            // place of the one it has open.
            Connection c;
            configureConnection(c, dir.databaseFile(), test::kSafetyKey);
            c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > 10"));
            c.execSQL(QStringLiteral("UPDATE MyTable_Admin SET 密码='changed'"));
        }
        const QStringList current = test::customerRows(dir.databaseFile());

        // The result is the path of the former database, which is kept under a new name.
        const QString kept = backup::restoreBackup(target, kBackupPassword.toUtf8(),
                                                   dir.databaseFile(), test::kSafetyKey);

        QCOMPARE(test::customerRows(dir.databaseFile()), backedUp);
        QCOMPARE(test::integrityOf(dir.databaseFile()), QStringLiteral("ok"));
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        // The hash was set to 'changed' above, so reading the old value shows that the
        // administrator table came back along with the customers.
        QCOMPARE(readAdminPassword(c), std::optional<QString>(QStringLiteral("admin-hash")));
        QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("SQLiteTest.sdb.恢复前-")));
        QCOMPARE(test::customerRows(kept), current);  // still under the database key
    }

    // Backups made before the rounds were raised keep restoring.
    void aBackupWithTheDefaultRoundsStillRestores() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 40);
        const QStringList rows = test::customerRows(dir.databaseFile());
        const QString old = dir.file(QStringLiteral("old.cvbak"));
        {
            // copyDatabase gets no number of rounds here, unlike a backup made by writeBackup, so
            // the file is keyed with the engine's default.
            Connection source;
            configureConnection(source, dir.databaseFile(), test::kSafetyKey);
            backup::copyDatabase(source.handle(), old, kBackupPassword.toUtf8());
        }
        // Proves the premise: opening with the default rounds throws if the file was made with
        // others, and the test would then say nothing about old backups.
        engine::close(engine::openKeyed(old, kBackupPassword.toUtf8(), true));
        {
            Connection c;
            configureConnection(c, dir.databaseFile(), test::kSafetyKey);
            // With the table emptied, rows found after the restore can only have come from the
            // backup.
            c.execSQL(QStringLiteral("DELETE FROM MyTable"));
        }
        backup::restoreBackup(old, kBackupPassword.toUtf8(), dir.databaseFile(), test::kSafetyKey);
        QCOMPARE(test::customerRows(dir.databaseFile()), rows);
    }

    // What a kill leaves beside the database: a journal with nothing to roll
    // back lets the restore go on (and goes with the old file); one still
    // holding a transaction's pages stops it with its own message.
    void aJournalStopsTheRestoreOnlyWhenItHoldsChanges_data() {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("restored");
        // A null array means no journal file at all, while the empty but non-null one in the next
        // row means a file of zero length. The test tells them apart with isNull(); isEmpty()
        // would treat both alike.
        QTest::newRow("none") << QByteArray() << true;
        QTest::newRow("empty, as the engine leaves it") << QByteArray("") << true;
        QTest::newRow("header cleared") << QByteArray(24 * 1024, '\0') << true;
        QByteArray hot(24 * 1024, 'x');
        // Eight bytes replace eight, so the journal stays 24 KiB long like the cleared one, and
        // the two rows differ in content only.
        hot.replace(0, 8, QByteArray::fromHex("d9d505f920a163d7"));
        QTest::newRow("a transaction's pages") << hot << false;
    }
    void aJournalStopsTheRestoreOnlyWhenItHoldsChanges() {
        QFETCH(QByteArray, journal);
        QFETCH(bool, restored);
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 30);
        const QString target = dir.file(QStringLiteral("b.cvbak"));
        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);
        const QStringList rows = test::customerRows(dir.databaseFile());
        {
            Connection c;
            configureConnection(c, dir.databaseFile(), test::kSafetyKey);
            c.execSQL(QStringLiteral("DELETE FROM MyTable"));
        }
        const QString journalFile = dir.databaseFile() + QStringLiteral("-journal");
        // Clears away a journal the connections above may have left, so that the planted one, or
        // none, is what the restore finds.
        QFile::remove(journalFile);
        if (!journal.isNull()) writeFile(journalFile, journal);
        const QByteArray databaseBytes = readFile(dir.databaseFile());

        const QString message = messageOf([&] {
            backup::restoreBackup(target, kBackupPassword.toUtf8(), dir.databaseFile(),
                                  test::kSafetyKey);
        });

        if (restored) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            // SQLite finds a journal by the database's name. One that outlived the old file would
            // be taken to belong to the restored one.
            QVERIFY(!QFileInfo::exists(journalFile));
            QCOMPARE(test::customerRows(dir.databaseFile()), rows);
        } else {
            QCOMPARE(message, QStringLiteral("数据库还有未完成的修改（存在日志文件），请重新启动"
                                             "程序后再恢复。"));
            // Compared as raw bytes, because opening the database through the engine could itself
            // act on the journal and change both files.
            QCOMPARE(readFile(dir.databaseFile()), databaseBytes);
            QCOMPARE(readFile(journalFile), journal);
        }
    }

    // An automatic copy opens with the database key it was made under; under
    // another one (Corvane.ini lost and made anew) it says so.
    void anAutomaticCopyUnderAnotherKeyIsNamedAsSuch() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 10);
        const QString copy = autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey,
                                                   QDateTime::currentDateTime());
        // KeyKind::DatabaseKey tells the restore that the secret is a database key and not a typed
        // password. The expected message therefore speaks of another key and points to the .cvbak
        // files.
        const QString message = messageOf([&] {
            backup::restoreBackup(copy, QByteArrayLiteral("a-new-database-key"), dir.databaseFile(),
                                  test::kSafetyKey, nullptr, backup::KeyKind::DatabaseKey);
        });
        QCOMPARE(message, QStringLiteral("这份自动备份是用另一个数据库密钥保存的，无法在此打开；"
                                         "请选择带密码的备份文件（.cvbak）。"));
    }

    void anAutomaticCopyRestoresWithTheDatabaseKey() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 50);
        const QString copy = autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey,
                                                   QDateTime::currentDateTime());
        const QStringList rows = test::customerRows(dir.databaseFile());
        // The rows were read beforehand. With the database gone, the restore also has to work
        // where there is no former file to keep.
        QFile::remove(dir.databaseFile());

        backup::restoreBackup(copy, test::kSafetyKey.toUtf8(), dir.databaseFile(), test::kSafetyKey,
                              nullptr, backup::KeyKind::DatabaseKey);

        QCOMPARE(test::customerRows(dir.databaseFile()), rows);
    }

    // The kind selects how the test builds the bad file; the message is a fragment that the
    // refusal must contain, so the rest of its wording may change.
    void filesThatAreNoBackupAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated at a page") << "truncated-page"
                                             << "已损坏";
        QTest::newRow("truncated mid-page") << "truncated-odd"
                                            << "已损坏";
        QTest::newRow("a page damaged inside") << "damaged-page"
                                               << "已损坏";
        QTest::newRow("random bytes") << "random"
                                      << "密码不正确，或者";
        QTest::newRow("empty file") << "empty"
                                    << "不是 Corvane 的备份文件";
        QTest::newRow("plain SQLite database") << "plain"
                                               << "未加密的 SQLite 数据库";
        QTest::newRow("another program's database") << "foreign"
                                                    << "没有 Corvane 的客户表";
        QTest::newRow("wrong password") << "wrong-password"
                                        << "密码不正确";
        QTest::newRow("a table lacks a column") << "missing-column"
                                                << "没有 Corvane 的客户表";
    }
    void filesThatAreNoBackupAreRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 600);
        // One backup for every row: each costs its rounds of key derivation.
        static const QByteArray whole = [&] {
            // Runs for the first row only. The bytes are held in memory because that row's scratch
            // folder does not last, and the file is removed so that the count of files at the end
            // is the same for each row.
            const QString first = dir.file(QStringLiteral("first.cvbak"));
            backup::writeBackup(dir.databaseFile(), test::kSafetyKey, first, kBackupPassword);
            const QByteArray bytes = readFile(first);
            QFile::remove(first);
            return bytes;
        }();
        const QString good = dir.file(QStringLiteral("good.cvbak"));
        writeFile(good, whole);
        const QString bad = dir.file(QStringLiteral("bad.cvbak"));
        QString password = kBackupPassword;
        // Cuts at a multiple of 4096 near the middle: of 102,400 bytes, 51,200 / 4096 gives 12
        // whole blocks, so 49,152 bytes stay. No block is left incomplete that could give the cut
        // away.
        if (kind == QLatin1String("truncated-page"))
            writeFile(bad, whole.left(whole.size() / 2 / 4096 * 4096));
        if (kind == QLatin1String("truncated-odd")) writeFile(bad, whole.left(whole.size() - 1000));
        if (kind == QLatin1String("damaged-page")) {
            QByteArray damaged = whole;
            // Inverts 64 bytes, starting 1000 bytes into a block near the middle: for 102,400
            // bytes, those from 50,152 to 50,215. Inverting changes each byte for certain, and the
            // length stays right, so only a check of the contents can notice.
            const qsizetype at = damaged.size() / 2 / 4096 * 4096 + 1000;
            for (qsizetype i = at; i < at + 64; ++i) damaged[i] = static_cast<char>(~damaged[i]);
            writeFile(bad, damaged);
        }
        if (kind == QLatin1String("random")) {
            QByteArray noise(64 * 1024, Qt::Uninitialized);
            // The fixed seed gives the same noise in each run. 65,536 / 4 = 16,384 words fill the
            // uninitialized buffer completely.
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()),
                                          noise.size() / 4);
            writeFile(bad, noise);
        }
        if (kind == QLatin1String("empty")) writeFile(bad, QByteArray());
        if (kind == QLatin1String("wrong-password")) {
            // The file itself is whole; only the password given to the restore is wrong.
            QFile::copy(good, bad);
            password = QStringLiteral("not-the-password");
        }
        if (kind == QLatin1String("plain") || kind == QLatin1String("foreign") ||
            kind == QLatin1String("missing-column")) {
            // The foreign and missing-column files are keyed with the very password the restore is
            // given, so they open and have to be refused for their tables.
            const QByteArray key =
                kind == QLatin1String("plain") ? QByteArray() : password.toUtf8();
            sqlite3* db = engine::openKeyed(bad, key, false);
            if (kind == QLatin1String("missing-column")) {
                // Both tables carry the expected names, but MyTable lacks the contact, phone, type
                // and remark columns. A check of table names alone would accept the file.
                engine::exec(db,
                             QStringLiteral(
                                 "CREATE TABLE MyTable(序号 integer PRIMARY KEY, 客户名称 text)"));
                engine::exec(db, QStringLiteral("CREATE TABLE MyTable_Admin(序号 integer, 用户名 "
                                                "text, 密码 text, 登录时间 text)"));
            } else {
                engine::exec(
                    db, QStringLiteral("CREATE TABLE notes(id integer PRIMARY KEY, body text)"));
                engine::exec(db, QStringLiteral("INSERT INTO notes(body) VALUES('hello')"));
            }
            engine::close(db);
        }
        const QStringList before = test::customerRows(dir.databaseFile());
        const QByteArray databaseBytes = readFile(dir.databaseFile());

        const QString refused = messageOf([&] {
            backup::restoreBackup(bad, password.toUtf8(), dir.databaseFile(), test::kSafetyKey);
        });

        // A restore that went through would leave the text empty, which contains none of the
        // fragments, so a missing refusal fails here as well.
        QVERIFY2(refused.contains(message), qPrintable(refused));
        QCOMPARE(readFile(dir.databaseFile()), databaseBytes);
        QCOMPARE(leftovers(dir.path()).size(), 3);  // database, good and bad backups
    }

    void anUnwritableOrFullTargetLeavesNothingBehind_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("folder missing") << false;
        QTest::newRow("disk full") << true;
    }
    void anUnwritableOrFullTargetLeavesNothingBehind() {
        QFETCH(bool, full);
        test::ScratchDir dir;
        // Each row holds at least 46 bytes of UTF-8 text, so 3000 rows come to 138,000 bytes or
        // more, well past the 65,536 allowed below.
        test::createCustomerDatabase(dir.databaseFile(), 3000);
        const QByteArray databaseBytes = readFile(dir.databaseFile());
        // Made for both rows, so that the later look into it is valid; the folder named "missing"
        // is never created.
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        const QString target = full ? dir.file(QStringLiteral("out/b.cvbak"))
                                    : dir.file(QStringLiteral("missing/b.cvbak"));
        // A file size limit stands in for a full disk: writes past it fail.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that the backup can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (full) {
            rlimit small = old;
            // Only the soft limit is lowered. The hard one stays, so the old value can be set
            // again without special rights.
            small.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const QString message = messageOf([&] {
            backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);
        });
        // Limit and handler are put back before the first check: a failed check leaves the
        // function, and later tests would run under the small limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(message.contains(full ? QStringLiteral("写入") : QStringLiteral("没有写入权限")),
                 qPrintable(message));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(leftovers(dir.file(QStringLiteral("out"))), QStringList());
        QCOMPARE(readFile(dir.databaseFile()), databaseBytes);
    }

    // Which copies stay goes by when each was written (the file's time), not
    // by the date in its name.
    void automaticCopiesKeepTheSevenLastWritten() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 20);
        const QDateTime now = QDateTime::currentDateTime();
        // With no copy made yet, one is due at once.
        QVERIFY(autobackup::isDue(dir.databaseFile(), now));
        QStringList written;
        // Makes nine copies from the oldest to the newest, more than the seven that may stay.
        for (int day = 9; day >= 1; --day) {
            const QString copy =
                autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, now.addDays(-day));
            // The time passed to writeCopy does not set the file's own, which would be the moment
            // of this run for all nine.
            setWritten(copy, now.addDays(-day));
            written.prepend(copy);  // newest first
        }
        // A copy killed halfway leaves a hidden temporary file: the next copy removes it.
        const QString folder = autobackup::folderFor(dir.databaseFile());
        writeFile(QDir(folder).filePath(QStringLiteral(".自动备份-20261210-090000.sdb.abc.tmp")),
                  "x");
        // The latest copy was written a day before now. It is 23 hours old at the first time
        // tested and not yet due for a successor, and 24 hours and one minute old at the second,
        // when one is due.
        QVERIFY(!autobackup::isDue(dir.databaseFile(), now.addDays(-1).addSecs(23 * 3600)));
        QVERIFY(autobackup::isDue(dir.databaseFile(), now.addSecs(60)));
        const QString newest = autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, now);

        const QStringList copies = autobackup::copies(folder);
        // The new copy and those of 1 to 6 days ago make seven; those of 7, 8 and 9 days ago are
        // gone.
        QCOMPARE(copies, QStringList{newest} + written.mid(0, 6));
        // Counts hidden files as well, so the temporary file planted above must have been removed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 7);
        QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("备份"));
        QCOMPARE(test::customerRows(copies.first()), test::customerRows(dir.databaseFile()));
    }

    // Copies named in the future (a clock once set ahead, files put there)
    // never make the new copy go; the folder is its owner's alone whatever
    // the umask.
    void futureNamesDoNotRemoveTheNewCopy() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 20);
        const QString folder = autobackup::folderFor(dir.databaseFile());
        // With a umask of 0 nothing is masked out of a new folder's mode, so the 0700 found below
        // must have been set on purpose. The umask is the whole process's and is put back before
        // the checks, which may leave the function.
        const mode_t previous = ::umask(0);
        const QDateTime now = QDateTime::currentDateTime();
        const QString first = autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, now);
        ::umask(previous);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Older files, but named years ahead.
        for (int i = 0; i < 8; ++i) {
            // The time in the name is i * 10000 padded to six digits: i = 3 gives 030000, three
            // o'clock.
            const QString future = QDir(folder).filePath(
                QStringLiteral("自动备份-20990101-%1.sdb").arg(i * 10000, 6, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(first, future));
            // Ages run from 20 days for i = 0 to 13 days for i = 7, all older than the first copy,
            // which is set to 2 days below.
            setWritten(future, now.addDays(-20 + i));
        }
        setWritten(first, now.addDays(-2));
        // Going by the names, the latest copy would lie in 2099 and none would be due for decades.
        QVERIFY(autobackup::isDue(dir.databaseFile(), now));

        // One second later than the first copy, so that the time in the name differs and the first
        // file is not met again.
        const QString made =
            autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, now.addSecs(1));

        const QStringList copies = autobackup::copies(folder);
        // Eight future names, the first copy and the new one are ten files, of which three have to
        // go.
        QCOMPARE(copies.size(), 7);
        QCOMPARE(copies.first(), made);
        // The order is by time written: the first copy, two days old, comes right after the new
        // one, although the 2099 names would sort ahead of both.
        QCOMPARE(copies[1], first);
        QCOMPARE(test::customerRows(made), test::customerRows(dir.databaseFile()));
        QVERIFY(!autobackup::isDue(dir.databaseFile(), now.addSecs(2)));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
