// 删除数据库所有信息, 优化数据库碎片 and the search columns of records other
// programs wrote, on a real server, as a member and as an administrator.
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <memory>

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamMaintenance.h"
#include "TeamRecycleBin.h"
#include "TeamSchema.h"
#include "TeamSearchFill.h"
#include "TeamTestServer.h"
#include "WorkProgress.h"

using namespace corvane;
using namespace corvane::team;
using corvane::test::failureOf;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

const QString kDeletedAt = QStringLiteral("2026-12-15 09:00:00");

}  // namespace

class TestTeamMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;
    std::unique_ptr<TeamConnection> admin_;

    QString query(const QString& sql) { return admin_->scalar(sql); }
    // What the user would see of the whole database: customers, follow-ups
    // and the bin, each "序号:name" in order.
    QString everything() {
        return query(QStringLiteral(
            "SELECT coalesce((SELECT string_agg(序号 || ':' || 客户名称, ',' ORDER BY 序号) FROM "
            "corvane.MyTable), '') || ' / ' || coalesce((SELECT string_agg(客户序号 || ':' || "
            "内容, "
            "',' ORDER BY 序号) FROM corvane.MyTable_FollowUp), '') || ' / ' || coalesce((SELECT "
            "string_agg(序号 || ':' || 客户名称, ',' ORDER BY 回收序号) FROM "
            "corvane.MyTable_RecycleBin), '')"));
    }
    std::unique_ptr<TeamConnection> member() {
        return std::make_unique<TeamConnection>(server_->settings(db_.name, db_.member),
                                                db_.memberPassword);
    }
    std::unique_ptr<TeamConnection> administrator() {
        return std::make_unique<TeamConnection>(server_->settings(db_.name, db_.administrator),
                                                db_.administratorPassword);
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }

    void init() {
        TEAM_SERVER_REQUIRED(server_);
        db_ = server_->createDatabase();
        admin_ = administrator();
        TeamSchema(*admin_).prepare();
        // A shop's customers as the program keeps them, two with follow-ups,
        // and one the bin already holds.
        admin_->exec(QStringLiteral(
            "INSERT INTO corvane.MyTable(客户名称, 联系人, 联系方式, 类型) VALUES "
            "('盛世小卖部', '王老板', '0755-1234', '跟进中'), ('天河五金', '李姐', '13800000000', "
            "'已成交'), ('东门茶行', '', '', '')"));
        admin_->exec(QStringLiteral(
            "INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容) VALUES "
            "(1, '2026-12-01 10:00', '电话', '要报价'), (1, '2026-12-03 15:00', '上门', "
            "'送样品'), (2, '2026-12-02 09:00', '微信', '已付款')"));
        admin_->exec(QStringLiteral(
            "INSERT INTO corvane.MyTable_RecycleBin(序号, 客户名称, 删除时间) VALUES (99, "
            "'旧客户', '2026-11-01 08:00:00')"));
    }

    void cleanup() { admin_.reset(); }

    // A member's own connection is refused by the server, nothing changes;
    // the administrator's moves every customer with its follow-ups into the
    // bin, the colleagues' windows hear of it, and the bin gives them back.
    void deleteAllIsTheAdministratorsAndRestorable() {
        const QString before = everything();
        const auto memberConnection = member();
        const TeamError refused =
            failureOf([&] { moveAllCustomersToBin(*memberConnection, kDeletedAt); });
        QCOMPARE(refused.kind(), TeamError::Kind::PermissionDenied);
        QCOMPARE(everything(), before);

        const auto window = member();
        window->listen(QStringLiteral("corvane_customers"));
        QSocketNotifier notifier(qintptr(window->socket()), QSocketNotifier::Read);
        QSignalSpy activated(&notifier, &QSocketNotifier::activated);

        const auto work = administrator();
        QCOMPARE(moveAllCustomersToBin(*work, kDeletedAt), qint64(3));
        QCOMPARE(everything(),
                 QStringLiteral(" /  / 99:旧客户,1:盛世小卖部,2:天河五金,3:东门茶行"));
        QCOMPARE(query(QStringLiteral("SELECT string_agg(DISTINCT 删除时间, ',') FROM "
                                      "corvane.MyTable_RecycleBin WHERE 序号 < 99")),
                 kDeletedAt);
        QStringList heard;
        while (heard.isEmpty()) {
            QVERIFY(activated.wait(30000));
            for (const TeamNotification& notice : window->takeNotifications())
                heard << notice.payload.section(u' ', 0, 0);
        }
        QCOMPARE(heard, QStringList{QStringLiteral("DELETE")});

        TeamRecycleBin bin(*admin_);
        QList<qint64> keys = bin.keysNewestFirst();
        keys.removeLast();  // the old one stays in the bin
        QCOMPARE(bin.restore(keys).restored, 3);
        QCOMPARE(everything(), QStringLiteral("1:盛世小卖部,2:天河五金,3:东门茶行 / "
                                              "1:要报价,1:送样品,2:已付款 / 99:旧客户"));
        // The next customer gets a 序号 above every one given before.
        admin_->exec(QStringLiteral("INSERT INTO corvane.MyTable(客户名称) VALUES ('新客户')"));
        QCOMPARE(
            query(QStringLiteral("SELECT 序号 FROM corvane.MyTable WHERE 客户名称 = '新客户'")),
            QStringLiteral("4"));
    }

    // 取消 while the deletion waits (here for a colleague's lock) stops it on
    // the server: nothing moved.
    void deleteAllStoppedLeavesEverything() {
        const QString before = everything();
        const auto colleague = administrator();
        colleague->exec(QStringLiteral("BEGIN"));
        colleague->exec(QStringLiteral("LOCK TABLE corvane.MyTable IN SHARE MODE"));

        const auto work = administrator();
        const int workPid = work->backendPid();
        WorkProgress progress;
        std::exception_ptr failure;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            try {
                moveAllCustomersToBin(*work, kDeletedAt, &progress);
            } catch (...) {
                failure = std::current_exception();
            }
        }));
        thread->start();
        // Until the server shows it waiting for the lock.
        const QString waiting =
            QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = %1")
                .arg(workPid);
        while (query(waiting) != QStringLiteral("Lock")) QThread::msleep(20);
        progress.cancel();
        QVERIFY(thread->wait(60000));
        QVERIFY(failure);
        colleague->exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(everything(), before);
    }

    // Only an owner's VACUUM does anything: a member is told before, the
    // administrator's goes over every table of Corvane's.
    void compactionIsTheAdministrators() {
        const auto memberConnection = member();
        QVERIFY(!mayCompactTables(*memberConnection));
        QVERIFY(mayCompactTables(*admin_));

        const auto work = administrator();
        WorkProgress progress;
        QVERIFY(compactTables(*work, progress));
        QCOMPARE(progress.permille(), 1000);
        QCOMPARE(work->scalar(QStringLiteral(
                     "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'corvane' AND "
                     "(last_vacuum IS NULL OR last_analyze IS NULL)")),
                 QStringLiteral("0"));
        // The customers are as they were.
        QCOMPARE(query(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("3"));

        WorkProgress stopped;
        stopped.cancel();
        QVERIFY(!compactTables(*work, stopped));
    }

    // Records psql wrote have no search columns; a member's log-in writes
    // them, and the next log-in finds none missing.
    void searchColumnsOfOtherProgramsAreFilled() {
        QCOMPARE(countMissingSearchColumns(*admin_), qint64(3));
        const auto memberConnection = member();
        WorkProgress progress;
        QVERIFY(fillAllSearchColumns(*memberConnection, 3, progress));
        QCOMPARE(countMissingSearchColumns(*memberConnection), qint64(0));
        QCOMPARE(query(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 客户名称排序 IS "
                                      "NULL OR 联系人排序 IS NULL")),
                 QStringLiteral("0"));
        // Written without counting as a colleague's edit: an edit begun on
        // the version read before still goes through.
        QCOMPARE(query(QStringLiteral("SELECT string_agg(DISTINCT 行版本::text, ',') FROM "
                                      "corvane.MyTable")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestTeamMaintenance)
#include "test_team_maintenance.moc"
