// Backups with a password of their own, their restore, and the refusal of
// files that are not whole Corvane backups.
#include <sys/resource.h>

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

const QString kBackupPassword = QStringLiteral("备份密码-2026");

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
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void aBackupOpensWithItsOwnPasswordOnly() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 500);
        const QString target = dir.file(backup::defaultFileName(QDateTime::currentDateTime()));

        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);

        QCOMPARE(test::customerRows(target, kBackupPassword),
                 test::customerRows(dir.databaseFile()));
        QVERIFY(QFileInfo(target).fileName().startsWith(QStringLiteral("Corvane备份-")));
        QVERIFY(!readFile(target).contains("客户1"));
        const QString wrong =
            messageOf([&] { backup::openChecked(target, test::kSafetyKey.toUtf8()); });
        QVERIFY2(wrong.contains(QStringLiteral("密码不正确")), qPrintable(wrong));
        QCOMPARE(leftovers(dir.path()).size(), 2);  // the database and the backup
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    void restoreReplacesTheDatabaseAndKeepsTheFormerOne() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 300);
        const QString target = dir.file(QStringLiteral("b.cvbak"));
        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);
        const QStringList backedUp = test::customerRows(dir.databaseFile());
        {
            Connection c;
            configureConnection(c, dir.databaseFile(), test::kSafetyKey);
            c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 > 10"));
            c.execSQL(QStringLiteral("UPDATE MyTable_Admin SET 密码='changed'"));
        }
        const QStringList current = test::customerRows(dir.databaseFile());

        const QString kept = backup::restoreBackup(target, kBackupPassword.toUtf8(),
                                                   dir.databaseFile(), test::kSafetyKey);

        QCOMPARE(test::customerRows(dir.databaseFile()), backedUp);
        QCOMPARE(test::integrityOf(dir.databaseFile()), QStringLiteral("ok"));
        Connection c;
        configureConnection(c, dir.databaseFile(), test::kSafetyKey);
        QCOMPARE(readAdminPassword(c), std::optional<QString>(QStringLiteral("admin-hash")));
        QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("SQLiteTest.sdb.恢复前-")));
        QCOMPARE(test::customerRows(kept), current);  // still under the database key
    }

    void anAutomaticCopyRestoresWithTheDatabaseKey() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 50);
        const QString copy = autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey,
                                                   QDateTime::currentDateTime());
        const QStringList rows = test::customerRows(dir.databaseFile());
        QFile::remove(dir.databaseFile());

        backup::restoreBackup(copy, test::kSafetyKey.toUtf8(), dir.databaseFile(),
                              test::kSafetyKey);

        QCOMPARE(test::customerRows(dir.databaseFile()), rows);
    }

    void filesThatAreNoBackupAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated at a page") << "truncated-page"
                                             << "已损坏";
        QTest::newRow("truncated mid-page") << "truncated-odd"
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
        const QString good = dir.file(QStringLiteral("good.cvbak"));
        backup::writeBackup(dir.databaseFile(), test::kSafetyKey, good, kBackupPassword);
        const QString bad = dir.file(QStringLiteral("bad.cvbak"));
        const QByteArray whole = readFile(good);
        QString password = kBackupPassword;
        if (kind == QLatin1String("truncated-page"))
            writeFile(bad, whole.left(whole.size() / 2 / 4096 * 4096));
        if (kind == QLatin1String("truncated-odd")) writeFile(bad, whole.left(whole.size() - 1000));
        if (kind == QLatin1String("random")) {
            QByteArray noise(64 * 1024, Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()),
                                          noise.size() / 4);
            writeFile(bad, noise);
        }
        if (kind == QLatin1String("empty")) writeFile(bad, QByteArray());
        if (kind == QLatin1String("wrong-password")) {
            QFile::copy(good, bad);
            password = QStringLiteral("not-the-password");
        }
        if (kind == QLatin1String("plain") || kind == QLatin1String("foreign") ||
            kind == QLatin1String("missing-column")) {
            const QByteArray key =
                kind == QLatin1String("plain") ? QByteArray() : password.toUtf8();
            sqlite3* db = engine::openKeyed(bad, key, false);
            if (kind == QLatin1String("missing-column")) {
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
        test::createCustomerDatabase(dir.databaseFile(), 3000);
        const QByteArray databaseBytes = readFile(dir.databaseFile());
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        const QString target = full ? dir.file(QStringLiteral("out/b.cvbak"))
                                    : dir.file(QStringLiteral("missing/b.cvbak"));
        // A file size limit stands in for a full disk: writes past it fail.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (full) {
            rlimit small = old;
            small.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const QString message = messageOf([&] {
            backup::writeBackup(dir.databaseFile(), test::kSafetyKey, target, kBackupPassword);
        });
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(message.contains(full ? QStringLiteral("写入") : QStringLiteral("没有写入权限")),
                 qPrintable(message));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(leftovers(dir.file(QStringLiteral("out"))), QStringList());
        QCOMPARE(readFile(dir.databaseFile()), databaseBytes);
    }

    void automaticCopiesKeepTheSevenNewest() {
        test::ScratchDir dir;
        test::createCustomerDatabase(dir.databaseFile(), 20);
        const QDateTime start(QDate(2026, 12, 1), QTime(9, 0));
        QVERIFY(autobackup::isDue(dir.databaseFile(), start));
        for (int day = 0; day < 9; ++day)
            autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, start.addDays(day));
        // A copy killed halfway leaves a hidden temporary file: the next copy removes it.
        const QString folder = autobackup::folderFor(dir.databaseFile());
        writeFile(QDir(folder).filePath(QStringLiteral(".自动备份-20261210-090000.sdb.abc.tmp")),
                  "x");
        autobackup::writeCopy(dir.databaseFile(), test::kSafetyKey, start.addDays(9));

        const QStringList copies = autobackup::copies(folder);
        QCOMPARE(copies.size(), 7);
        QCOMPARE(QFileInfo(copies.first()).fileName(),
                 QStringLiteral("自动备份-20261210-090000.sdb"));
        QCOMPARE(QFileInfo(copies.last()).fileName(),
                 QStringLiteral("自动备份-20261204-090000.sdb"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 7);
        QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("备份"));
        QCOMPARE(test::customerRows(copies.first()), test::customerRows(dir.databaseFile()));
        QVERIFY(!autobackup::isDue(dir.databaseFile(), start.addDays(9).addSecs(23 * 3600)));
        QVERIFY(autobackup::isDue(dir.databaseFile(), start.addDays(10).addSecs(60)));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
