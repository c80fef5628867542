// 备份数据库 and 从备份恢复 on both engines, from one table of cases: an
// owner's list with what people type and what other tools leave (NULLs,
// empty texts, line breaks, tabs, backslashes, "\N" as a text, a bin with
// follow-ups) backed up from the file and from the team server gives backup
// files with the same tables, each opening as file mode opens a backup; and a
// backup restored into the file or onto the server gives the same tables
// there, replacing whatever was there, or nothing at all.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "AdminPassword.h"
#include "Backup.h"
#include "CustomerDeletion.h"
#include "EngineCalls.h"
#include "Error.h"
#include "TableChecksums.h"
#include "TeamBackup.h"
#include "TeamCustomers.h"
#include "TeamError.h"
#include "TeamFilter.h"
#include "TeamRestore.h"
#include "TeamUpload.h"
#include "TwoEngines.h"
#include "WorkProgress.h"

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kFileKey = QStringLiteral("店里的钥匙");
const QString kBackupPassword = QStringLiteral("青禾茶叶2026备份");

// Values bound as they are (no trimming), a null QString as NULL.
void insertRow(Connection& file, const QString& sql, const QStringList& values) {
    engine::Stmt insert(file.handle(), sql);
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].isNull()) continue;  // unbound markers are NULL
        insert.bindText(i + 1, values[i]);
    }
    insert.step();
}

// An owner's list, with what people type and what other tools leave.
void fillLikeAnOwner(Connection& file) {
    const QString customer = QStringLiteral(
        "INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, "
        "编辑时间, 级别, 备注) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    const QList<QStringList> customers = {
        {QStringLiteral("杭州青禾茶叶商行"), QStringLiteral("王老板"),
         QStringLiteral("0571-8888 1234"), QStringLiteral("店主"), QStringLiteral("朋友介绍"),
         QStringLiteral("跟进中"), QStringLiteral("个体"), QStringLiteral("茶叶"),
         QStringLiteral("2026-12-01 09:30:00"), QStringLiteral("★★"),
         QStringLiteral("老客户\t每月进货")},
        {QStringLiteral("盛世小卖部"), QString(), QStringLiteral("013800138000"), QString(),
         QString(), QStringLiteral("老主顾"), QString(), QString(), QStringLiteral("2026/3/5"),
         QString(), QStringLiteral("第一行\n第二行\r\n第三行")},
        {QStringLiteral("路径 C:\\单据\\2026"), QStringLiteral(""), QStringLiteral(""),
         QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
         QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("\\N")},
        {QStringLiteral("  前后有空格  "), QStringLiteral("李\\N"), QStringLiteral("\\t"),
         QStringLiteral("说\"好\"的 '价格'"), QStringLiteral("展会"), QStringLiteral("跟进中"),
         QStringLiteral("公司"), QStringLiteral("五金"), QStringLiteral("2026-12-02"),
         QStringLiteral("A"), QStringLiteral("结尾一个反斜杠\\")},
        {QStringLiteral("宁波港鑫五金"), QStringLiteral("陈经理"), QStringLiteral("13900001111"),
         QStringLiteral("采购"), QStringLiteral("网络"), QStringLiteral("未成交"),
         QStringLiteral("公司"), QStringLiteral("五金"), QStringLiteral("2026-11-30 17:00:00"),
         QStringLiteral("B"), QString()},
    };
    for (const QStringList& values : customers) insertRow(file, customer, values);
    const QString followUp = QStringLiteral(
        "INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, 下次跟进) VALUES "
        "(?,?,?,?,?)");
    insertRow(file, followUp,
              {QStringLiteral("1"), QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("电话"),
               QStringLiteral("谈了价格\t报价单\n已发"), QStringLiteral("2026-12-20")});
    insertRow(file, followUp,
              {QStringLiteral("2"), QStringLiteral("2026-12-02 11:00:00"), QStringLiteral("上门"),
               QStringLiteral("\\N"), QString()});
    insertRow(file, followUp,
              {QStringLiteral("5"), QStringLiteral("2026-12-03 09:00:00"), QStringLiteral("微信"),
               QStringLiteral(""), QStringLiteral("")});
    // The newest customer and another went into the bin with their
    // follow-ups: the next 序号 comes after them.
    deleteCustomer(file, QStringLiteral("5"));
    deleteCustomer(file, QStringLiteral("2"));
}

QString writeFileBackup(FileDatabase& file, const QString& folder) {
    const QString target = QDir(folder).filePath(QStringLiteral("店里.cvbak"));
    const std::unique_ptr<Connection> source =
        backup::openSource(file.dir.databaseFile(), kFileKey);
    backup::writeBackup(*source, target, kBackupPassword);
    return target;
}

// The owner's list the cases back up and restore, its checksums and its
// backup made by file mode.
struct OwnersList {
    FileDatabase file;
    QStringList sums;
    ScratchDir folder;
    QString backupFile;
    OwnersList() {
        fillLikeAnOwner(file.connection);
        sums = fileChecksums(file.connection.handle());
        backupFile = writeFileBackup(file, folder.path());
    }
};

// A backup file opened as 从备份恢复 opens it.
struct OpenedBackup {
    sqlite3* db;
    OpenedBackup(const QString& file, const QString& password)
        : db(backup::openChecked(file, password.toUtf8())) {}
    ~OpenedBackup() { engine::close(db); }
};

}  // namespace

class TestEnginesBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    std::unique_ptr<OwnersList> owner_;

    // The owner's list on the server, uploaded by its administrator.
    std::unique_ptr<ServerDatabase> ownersServer() {
        auto server = std::make_unique<ServerDatabase>(*server_);
        team::uploadToTeam(owner_->file.connection, *server->administrator);
        return server;
    }
    std::unique_ptr<team::TeamConnection> workConnection(const ServerDatabase& server) {
        return std::make_unique<team::TeamConnection>(
            server_->settings(server.db.name, server.db.administrator),
            server.db.administratorPassword);
    }

private slots:
    void initTestCase() {
        server_ = std::make_unique<TeamTestServer>();
        owner_ = std::make_unique<OwnersList>();
    }
    void cleanupTestCase() {
        owner_.reset();
        server_.reset();
    }
    void init() { TEAM_SERVER_REQUIRED_FOR_TEAM_ROW(server_); }

    void backupHoldsEveryColumnAndOpensAsAFile_data() { addEngineRows(); }
    void backupHoldsEveryColumnAndOpensAsAFile() {
        QFETCH(QString, kind);
        ScratchDir folder;
        QString target;
        // The administrator password the one-person program asks after a
        // restore: the file's own, or, from the server, the backup password.
        QString adminPassword;
        std::unique_ptr<ServerDatabase> server;
        if (kind == QStringLiteral("file")) {
            target = owner_->backupFile;
            adminPassword = QStringLiteral("123456");
        } else {
            server = ownersServer();
            target = QDir(folder.path()).filePath(QStringLiteral("团队.cvbak"));
            const auto work = workConnection(*server);
            std::optional<team::TeamBackupCounts> counts;
            {
                team::TeamBackup backup(target, hashAdminPassword(kBackupPassword),
                                        QDate::currentDate());
                counts = backup.write(*work, kBackupPassword);
            }
            QVERIFY(counts);
            QCOMPARE(counts->customers, qint64(3));
            QCOMPARE(counts->binned, qint64(2));
            // Nothing but the backup is left in the folder.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("团队.cvbak")});
            adminPassword = kBackupPassword;
        }

        {
            OpenedBackup opened(target, kBackupPassword);
            QCOMPARE(fileChecksums(opened.db), owner_->sums);
        }
        // A wrong password is refused as for any backup.
        try {
            OpenedBackup opened(target, QStringLiteral("不是这个密码"));
            QFAIL("a wrong password opened the backup");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("密码不正确")), qPrintable(e.message()));
        }

        // File mode's 从备份恢复 takes it, its administrator logs in, and a
        // new customer's 序号 comes after every key given, the bin's too.
        ScratchDir restored;
        backup::restoreBackup(target, kBackupPassword.toUtf8(), restored.databaseFile(),
                              QStringLiteral("新电脑的钥匙"));
        Connection file;
        configureConnection(file, restored.databaseFile(), QStringLiteral("新电脑的钥匙"));
        QVERIFY(verifyAdminPassword(readAdminPassword(file), adminPassword));
        QCOMPARE(fileChecksums(file.handle()), owner_->sums);
        file.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES ('新客户')"));
        QCOMPARE(file.lastInsertRowId(), 6);
    }

    void restoreReplacesEverythingThere_data() { addEngineRows(); }
    void restoreReplacesEverythingThere() {
        QFETCH(QString, kind);
        const QString backupFile = owner_->backupFile;
        const QStringList others = {QStringLiteral("另一家店"), QStringLiteral("赵老板")};
        if (kind == QStringLiteral("file")) {
            FileDatabase file;
            for (int i = 0; i < 8; ++i)
                file.connection.execSQL(
                    QStringLiteral("INSERT INTO MyTable(客户名称, 联系人) VALUES (?, ?)"), others);
            deleteCustomer(file.connection, QStringLiteral("8"));
            file.connection.close();
            backup::restoreBackup(backupFile, kBackupPassword.toUtf8(), file.dir.databaseFile(),
                                  kFileKey);
            file.connection.open();
            QCOMPARE(fileChecksums(file.connection.handle()), owner_->sums);
            return;
        }
        ServerDatabase server(*server_);
        team::TeamCustomers administrator(*server.administrator);
        for (int i = 0; i < 8; ++i) administrator.add(others);
        const team::TeamCustomer binned = administrator.add(others);
        administrator.moveToBin(binned.key, binned.rowVersion, QStringLiteral("2026-12-10"));
        // A colleague's window listens while the administrator restores.
        const auto colleague = server.member();
        colleague->listen(QStringLiteral("corvane_customers"));
        const auto work = workConnection(server);
        QVERIFY(team::restoreToTeam(backupFile, kBackupPassword.toUtf8(), *work));

        QCOMPARE(serverChecksums(*server.administrator), owner_->sums);
        // The colleague hears of it (with the next statement at the latest).
        colleague->exec(QStringLiteral("SELECT 1"));
        bool heard = false;
        for (const team::TeamNotification& n : colleague->takeNotifications())
            heard = heard || n.channel == QStringLiteral("corvane_customers");
        QVERIFY(heard);
        // The colleague's filter finds restored customers by their pinyin,
        // and a new customer comes after the backup's keys.
        QCOMPARE(team::teamMatchingKeys(*colleague, QStringLiteral("qinghe")),
                 std::vector<qint64>{1});
        QCOMPARE(team::TeamCustomers(*colleague).add(others).key, 6);
    }

    // Whatever stops or refuses a restore, the server keeps what it held.
    void refusedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("attempt");
        QTest::newRow("stopped") << QStringLiteral("stopped");
        QTest::newRow("member") << QStringLiteral("member");
        QTest::newRow("wrong password") << QStringLiteral("wrong password");
        QTest::newRow("damaged") << QStringLiteral("damaged");
    }
    void refusedRestoreChangesNothing() {
        TEAM_SERVER_REQUIRED(server_);
        QFETCH(QString, attempt);
        ScratchDir folder;
        const QString backupFile = folder.file(QStringLiteral("店里.cvbak"));
        QVERIFY(QFile::copy(owner_->backupFile, backupFile));
        ServerDatabase server(*server_);
        team::TeamCustomers administrator(*server.administrator);
        for (const QString& name : {QStringLiteral("另一家店"), QStringLiteral("第二家店")})
            administrator.add({name, QStringLiteral("赵老板")});
        const QStringList before = serverChecksums(*server.administrator);

        QString fileModeRefusal;
        QByteArray password = kBackupPassword.toUtf8();
        std::unique_ptr<team::TeamConnection> restorer = workConnection(server);
        if (attempt == QStringLiteral("member")) restorer = server.member();
        if (attempt == QStringLiteral("wrong password")) password = "不是这个密码";
        if (attempt == QStringLiteral("damaged")) {
            // Cut short on its way from a USB stick.
            QFile cut(backupFile);
            QVERIFY(cut.resize(cut.size() - 1000));
        }
        if (attempt != QStringLiteral("stopped") && attempt != QStringLiteral("member")) {
            try {
                OpenedBackup opened(backupFile, QString::fromUtf8(password));
            } catch (const StoreError& e) {
                fileModeRefusal = e.message();
            }
            QVERIFY(!fileModeRefusal.isEmpty());
        }

        try {
            const auto restored = team::restoreToTeam(backupFile, password, *restorer,
                                                      [](qint64, qint64) { return false; });
            QCOMPARE(attempt, QStringLiteral("stopped"));
            QVERIFY(!restored);
        } catch (const team::TeamError& e) {
            QCOMPARE(attempt, QStringLiteral("member"));
            QCOMPARE(e.kind(), team::TeamError::Kind::PermissionDenied);
        } catch (const StoreError& e) {
            // The same words as file mode's 从备份恢复.
            QCOMPARE(e.message(), fileModeRefusal);
        }
        QCOMPARE(serverChecksums(*server.administrator), before);
        // The connection that tried is ready for what comes next.
        QCOMPARE(restorer->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("2"));
    }

    // A backup stopped by the user, or refused to a member, leaves no file.
    void stoppedOrRefusedBackupLeavesNoFile() {
        TEAM_SERVER_REQUIRED(server_);
        const auto server = ownersServer();
        ScratchDir folder;
        const QString target = QDir(folder.path()).filePath(QStringLiteral("团队.cvbak"));
        {
            team::TeamBackup backup(target, hashAdminPassword(kBackupPassword),
                                    QDate::currentDate());
            WorkProgress stopped;
            stopped.cancel();
            const auto work = workConnection(*server);
            QVERIFY(!backup.write(*work, kBackupPassword, &stopped));
            // A member may not read the recycle bin: the server refuses.
            const auto member = server->member();
            QVERIFY_THROWS_EXCEPTION(team::TeamError, backup.write(*member, kBackupPassword));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestEnginesBackup)
#include "test_engines_backup.moc"
