// 上传到团队服务器 with an owner's file: 100,000 customers with blank and
// missing texts, tabs, line breaks and backslashes in their remarks, follow-
// ups, a recycle bin, a follow-up whose customer another tool deleted. Every
// column arrives as the file holds it, or nothing arrives at all.
#include <QElapsedTimer>
#include <QTest>

#include "Backup.h"
#include "CustomerDeletion.h"
#include "CustomerTable.h"
#include "EngineCalls.h"
#include "SchemaUpdate.h"
#include "StoreTransaction.h"
#include "TableChecksums.h"
#include "TeamBackup.h"
#include "TeamConnection.h"
#include "TeamCustomers.h"
#include "TeamError.h"
#include "TeamFilter.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"
#include "TeamUpload.h"

using namespace corvane;
using namespace corvane::team;
using namespace corvane::test;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

constexpr int kCustomers = 100000;

// An owner's list: what people type, and what other tools leave.
void fillLikeAnOwner(CustomerTable& file) {
    Connection& c = file.connection;
    schema::bringUpToDate(c);
    {
        StoreTransaction transaction(c);
        Statement insert(c, QStringLiteral("INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, "
                                           "客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, "
                                           "备注) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        const QStringList remarks = {QString(),
                                     QStringLiteral("老客户\t每月进货"),
                                     QStringLiteral("第一行\n第二行"),
                                     QStringLiteral("路径 C:\\单据\\2026"),
                                     QStringLiteral("Windows 换行\r\n下一行"),
                                     QStringLiteral("说\"好\"的 '价格'"),
                                     QStringLiteral("  前后有空格  "),
                                     QStringLiteral("\\N 不是空值")};
        for (int i = 1; i <= kCustomers; ++i) {
            insert.reset();
            insert.bindTexts({QStringLiteral("杭州青禾茶叶商行%1").arg(i),
                              i % 3 ? QStringLiteral("王老板") : QString(),
                              i % 2 ? QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))
                                    : QStringLiteral("0571-8%1").arg(i, 7, 10, QLatin1Char('0')),
                              QStringLiteral("店主"), QStringLiteral("朋友介绍"),
                              i % 5 ? QStringLiteral("跟进中") : QStringLiteral("老主顾"),
                              QStringLiteral("个体"), QStringLiteral("茶叶"),
                              QStringLiteral("2026-12-01 09:30:00"), QStringLiteral("★★"),
                              remarks.at(i % remarks.size())});
            insert.step();
        }
        transaction.commit();
    }
    // Other tools leave real NULLs.
    c.execSQL(QStringLiteral("UPDATE MyTable SET 联系人 = NULL, 备注 = NULL WHERE 序号 % 7 = 0"));
    c.execSQL(QStringLiteral(
        "INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, 下次跟进) SELECT 序号, "
        "'2026-12-01 10:00', '电话', '谈了价格' || char(9) || '报价单' || char(10) || '已发', "
        "CASE WHEN 序号 % 20 = 0 THEN '2026-12-20' END FROM MyTable WHERE 序号 % 10 = 0"));
    // The newest customers went into the bin, with their follow-ups.
    for (int key = kCustomers; key > kCustomers - 30; --key)
        deleteCustomer(c, QString::number(key));
    // A follow-up whose customer another tool deleted.
    c.execSQL(
        QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容) VALUES "
                       "(99999999, '2026-01-01', '上门', '客户已删除')"));
}

}  // namespace

class TestTeamUpload : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    std::unique_ptr<CustomerTable> file_;

    std::unique_ptr<TeamConnection> emptyTeam(TeamTestDatabase& db) {
        db = server_->createDatabase();
        auto administrator = std::make_unique<TeamConnection>(
            server_->settings(db.name, db.administrator), db.administratorPassword);
        TeamSchema(*administrator).prepare();
        return administrator;
    }

private slots:
    void initTestCase() {
        server_ = std::make_unique<TeamTestServer>();
        TEAM_SERVER_REQUIRED(server_);
        file_ = std::make_unique<CustomerTable>(true);
        fillLikeAnOwner(*file_);
    }
    void cleanupTestCase() {
        file_.reset();
        server_.reset();
    }

    void everyColumnArrivesWhole() {
        TeamTestDatabase db;
        const auto team = emptyTeam(db);
        const QString before = fileChecksum(file_->connection, kCompared.at(0));
        qint64 lastDone = 0, lastTotal = 0;
        QElapsedTimer took;
        took.start();
        const std::optional<UploadCounts> counts =
            uploadToTeam(file_->connection, *team, [&](qint64 done, qint64 total) {
                lastDone = done;
                lastTotal = total;
                return true;
            });
        // For the record, not a limit: the time varies with the machine.
        qInfo("upload of %d customers: %lld ms", kCustomers, took.elapsed());
        QVERIFY(counts);
        QCOMPARE(counts->customers, kCustomers - 30);
        QCOMPARE(counts->binned, 30);
        QCOMPARE(counts->orphanedFollowUps, 1);
        QVERIFY(lastDone > 0 && lastDone <= lastTotal);

        for (const Compared& c : kCompared) {
            // The follow-up of no customer stays behind.
            const QString where =
                c.table == QStringLiteral("MyTable_FollowUp")
                    ? QStringLiteral("WHERE 客户序号 IN (SELECT 序号 FROM MyTable)")
                    : QString();
            QCOMPARE(serverChecksum(*team, c), fileChecksum(file_->connection, c, where));
        }
        // The file is as it was.
        QCOMPARE(fileChecksum(file_->connection, kCompared.at(0)), before);

        // A colleague's next customer comes after every key the file gave,
        // those in the bin included.
        TeamConnection member(server_->settings(db.name, db.member), db.memberPassword);
        QVERIFY(TeamCustomers(member).add({QStringLiteral("新客户")}).key > kCustomers);
        // The filter box finds uploaded customers by their name's pinyin.
        QCOMPARE(teamMatchingKeys(member, QStringLiteral("qinghe 12345")),
                 std::vector<qint64>{12345});

        // A second upload finds customers there: refused, nothing added.
        const QString after = serverChecksum(*team, kCompared.at(0));
        QVERIFY_THROWS_EXCEPTION(TeamError, uploadToTeam(file_->connection, *team));
        QCOMPARE(serverChecksum(*team, kCompared.at(0)), after);
    }

    // 备份数据库 of a large team: what colleagues typed and other tools left
    // (NULLs, tabs, line breaks, backslashes, "\N" as a text) comes back
    // in the backup file exactly as the server holds it.
    void aLargeTeamBacksUpWhole() {
        TeamTestDatabase db;
        const auto team = emptyTeam(db);
        team->exec(
            QStringLiteral(
                "INSERT INTO corvane.MyTable(序号, 客户名称, 联系人, 联系方式, 职位, 客户渠道, "
                "类型, "
                "企业类别, 行业类别, 编辑时间, 级别, 备注) SELECT g, '杭州青禾茶叶商行' || g, CASE "
                "WHEN "
                "g % 7 = 0 THEN NULL ELSE '王老板' END, '0571-8' || lpad(g::text, 7, '0'), '店主', "
                "'朋友介绍', CASE WHEN g % 5 = 0 THEN '老主顾' ELSE '跟进中' END, '', '茶叶', "
                "'2026-12-01 09:30:00', '★★', (ARRAY[NULL, E'老客户\\t每月进货', "
                "E'第一行\\n第二行', E'路径 C:\\\\单据\\\\2026', E'Windows 换行\\r\\n下一行', "
                "'\\N 不是空值', '  前后有空格  ', ''])[g % 8 + 1] FROM generate_series(1, %1) g")
                .arg(kCustomers));
        team->exec(
            QStringLiteral(
                "INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, 下次跟进) "
                "SELECT "
                "g, '2026-12-01 10:00', '电话', E'谈了价格\\t报价单\\n已发', CASE WHEN g % 20 = 0 "
                "THEN '2026-12-20' END FROM generate_series(10, %1, 10) g")
                .arg(kCustomers));
        for (qint64 key = kCustomers; key > kCustomers - 30; --key)
            team->exec(QStringLiteral("SELECT corvane.MyTable_MoveToBin($1, 1, '2026-12-10')"),
                       {key});

        ScratchDir folder;
        const QString backupFile = folder.file(QStringLiteral("团队.cvbak"));
        std::optional<TeamBackupCounts> counts;
        {
            TeamBackup backup(backupFile, QStringLiteral("hash"), QDate::currentDate());
            QElapsedTimer took;
            took.start();
            counts = backup.write(*team, QStringLiteral("备份密码2026"));
            // For the record, not a limit: the time varies with the machine.
            qInfo("backup of %d customers: %lld ms", kCustomers, took.elapsed());
        }
        QVERIFY(counts);
        QCOMPARE(counts->customers, qint64(kCustomers - 30));
        sqlite3* opened = backup::openChecked(backupFile, "备份密码2026");
        const QStringList inBackup = fileChecksums(opened);
        engine::close(opened);
        QCOMPARE(inBackup, serverChecksums(*team));
    }

    void stoppedOrRefusedLeavesTheServerEmpty() {
        TeamTestDatabase db;
        const auto team = emptyTeam(db);
        // Stopped after the first rows went: nothing stays.
        QVERIFY(!uploadToTeam(file_->connection, *team, [](qint64, qint64) { return false; }));
        QCOMPARE(team->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("0"));
        // A member may not write the bin: the server refuses, nothing stays.
        TeamConnection member(server_->settings(db.name, db.member), db.memberPassword);
        QVERIFY_THROWS_EXCEPTION(TeamError, uploadToTeam(file_->connection, member));
        QCOMPARE(team->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("0"));
        // The connection is ready for what comes next.
        QCOMPARE(team->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable_RecycleBin")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestTeamUpload)
#include "test_team_upload.moc"
