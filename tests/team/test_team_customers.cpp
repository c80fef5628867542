// The customer records on a real team server, as colleagues meet over them:
// a change made against an old version writes nothing and says why, edits
// racing on one record lose nothing, and the listings read in slices give
// exactly the server's order.
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <algorithm>
#include <latch>
#include <memory>
#include <thread>

#include "TeamConnection.h"
#include "TeamCustomers.h"
#include "TeamError.h"
#include "TeamListing.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane::team;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

Q_DECLARE_METATYPE(TeamChange::Outcome)

namespace {

const QString kNow = QStringLiteral("2026-03-05 09:30:00");

// A record as an owner types it: 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型,
// 企业类别, 行业类别, 编辑时间, 级别, 备注.
QStringList shop(const QString& name, const QString& status, const QString& note = QString()) {
    return {name,
            QStringLiteral("王老板"),
            QStringLiteral("0755-8888 1234"),
            QStringLiteral("店主"),
            QStringLiteral("朋友介绍"),
            status,
            QStringLiteral("个体"),
            QStringLiteral("零售"),
            kNow,
            QStringLiteral("A"),
            note};
}

QString keyText(const std::vector<qint64>& keys) {
    QStringList texts;
    for (const qint64 key : keys) texts << QString::number(key);
    return texts.join(u'\n');
}

}  // namespace

class TestTeamCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;
    TeamTestDatabase db_;

    std::unique_ptr<TeamConnection> member() {
        return std::make_unique<TeamConnection>(server_->settings(db_.name, db_.member),
                                                db_.memberPassword);
    }
    // What a third connection, outside the program, finds on the server.
    QString query(const QString& sql) {
        const corvane::test::PsqlRun run = server_->psql(db_.name, sql);
        if (run.exitCode != 0)
            QTest::qFail(qPrintable(QStringLiteral("psql: ") + run.errors), __FILE__, __LINE__);
        return run.output;
    }
    QString stored(qint64 key) {
        return query(QStringLiteral("SELECT 客户名称 || '/' || 备注 || '/' || 行版本 FROM "
                                    "corvane.MyTable WHERE 序号 = %1")
                         .arg(key));
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    void init() {
        TEAM_SERVER_REQUIRED(server_);
        db_ = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db_);
        TeamSchema(administrator).prepare();
    }

    // Colleague A loaded the record; colleague B did something to it (or
    // not) before A saves or deletes with the version A loaded.
    void aChangeAgainstAnOldVersionWritesNothing_data() {
        QTest::addColumn<QString>("colleague");  // "", "edit" or "delete"
        QTest::addColumn<bool>("deletes");       // A deletes rather than edits
        QTest::addColumn<TeamChange::Outcome>("outcome");
        QTest::addColumn<QString>("table");  // the record as stored afterwards
        QTest::addColumn<QString>("bin");    // what the recycle bin holds

        const QString nothing;
        QTest::newRow("A's edit, nobody in between")
            << nothing << false << TeamChange::Outcome::Done
            << QStringLiteral("盛世小卖部/A 的备注/2") << nothing;
        QTest::newRow("A's delete, nobody in between")
            << nothing << true << TeamChange::Outcome::Done << nothing
            << QStringLiteral("盛世小卖部/原来的备注/约了下周见面");
        QTest::newRow("A's edit after B's edit")
            << QStringLiteral("edit") << false << TeamChange::Outcome::Changed
            << QStringLiteral("盛世小卖部/B 的备注/2") << nothing;
        QTest::newRow("A's delete after B's edit")
            << QStringLiteral("edit") << true << TeamChange::Outcome::Changed
            << QStringLiteral("盛世小卖部/B 的备注/2") << nothing;
        QTest::newRow("A's edit after B's delete")
            << QStringLiteral("delete") << false << TeamChange::Outcome::Gone << nothing
            << QStringLiteral("盛世小卖部/原来的备注/约了下周见面");
        QTest::newRow("A's delete after B's delete")
            << QStringLiteral("delete") << true << TeamChange::Outcome::Gone << nothing
            << QStringLiteral("盛世小卖部/原来的备注/约了下周见面");
    }
    void aChangeAgainstAnOldVersionWritesNothing() {
        QFETCH(QString, colleague);
        QFETCH(bool, deletes);
        QFETCH(TeamChange::Outcome, outcome);
        QFETCH(QString, table);
        QFETCH(QString, bin);

        const auto a = member();
        const auto b = member();
        TeamCustomers aCustomers(*a);
        TeamCustomers bCustomers(*b);
        const TeamCustomer added = aCustomers.add(shop(
            QStringLiteral("盛世小卖部"), QStringLiteral("跟进中"), QStringLiteral("原来的备注")));
        QCOMPARE(added.rowVersion, qint64(1));
        QCOMPARE(stored(added.key), QStringLiteral("盛世小卖部/原来的备注/1"));
        a->exec(QStringLiteral("INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, 方式, "
                               "内容, 下次跟进) VALUES ($1, $2, '电话', '约了下周见面', '')"),
                {added.key, kNow});

        const std::optional<TeamCustomer> loaded = aCustomers.read(added.key);
        QVERIFY(loaded);
        QCOMPARE(loaded->fields, added.fields);
        if (colleague == QStringLiteral("edit")) {
            const std::optional<TeamCustomer> bLoaded = bCustomers.read(added.key);
            QVERIFY(bLoaded);
            QStringList fields = bLoaded->fields;
            fields[10] = QStringLiteral("B 的备注");
            QCOMPARE(bCustomers.edit(added.key, bLoaded->rowVersion, fields).outcome,
                     TeamChange::Outcome::Done);
        } else if (colleague == QStringLiteral("delete")) {
            QCOMPARE(bCustomers.moveToBin(added.key, loaded->rowVersion, kNow).outcome,
                     TeamChange::Outcome::Done);
        }

        QStringList mine = loaded->fields;
        mine[10] = QStringLiteral("A 的备注");
        const TeamChange change = deletes
                                      ? aCustomers.moveToBin(added.key, loaded->rowVersion, kNow)
                                      : aCustomers.edit(added.key, loaded->rowVersion, mine);
        QCOMPARE(change.outcome, outcome);
        QCOMPARE(stored(added.key), table);
        QCOMPARE(query(QStringLiteral("SELECT b.客户名称 || '/' || b.备注 || '/' || f.内容 FROM "
                                      "corvane.MyTable_RecycleBin b JOIN "
                                      "corvane.MyTable_RecycleBin_FollowUp f USING (回收序号)")),
                 bin);
        switch (outcome) {
            case TeamChange::Outcome::Done:
                QVERIFY(change.message().isEmpty());
                if (!deletes) {
                    QCOMPARE(change.current.fields, mine);
                    QCOMPARE(change.current.rowVersion, qint64(2));
                }
                break;
            case TeamChange::Outcome::Changed:
                // The panel gets what B saved, to show A.
                QCOMPARE(
                    change.message(),
                    QStringLiteral("该客户已被其他人修改，已重新载入最新内容，请核对后再保存。"));
                QCOMPARE(change.current.fields.at(10), QStringLiteral("B 的备注"));
                QCOMPARE(change.current.rowVersion, qint64(2));
                break;
            case TeamChange::Outcome::Gone:
                QCOMPARE(change.message(), QStringLiteral("该客户已被其他人删除。"));
                break;
        }
    }

    // Two colleagues saving the same record over and over at once, each
    // from what it last loaded or was handed back. A log the server keeps
    // of every write shows each accepted save, and only those, each made on
    // the version its colleague had seen.
    void racingEditsLoseNothing() {
        query(QStringLiteral(
            "CREATE TABLE public.written(行版本 bigint, 备注 text);"
            "CREATE FUNCTION public.log_write() RETURNS trigger LANGUAGE plpgsql SECURITY "
            "DEFINER AS $$BEGIN INSERT INTO public.written VALUES (NEW.行版本, NEW.备注); "
            "RETURN NULL; END$$;"
            "CREATE TRIGGER log_write AFTER UPDATE ON corvane.MyTable FOR EACH ROW EXECUTE "
            "FUNCTION public.log_write();"));
        const auto setup = member();
        const qint64 key = TeamCustomers(*setup)
                               .add(shop(QStringLiteral("明珠贸易"), QStringLiteral("跟进中")))
                               .key;

        struct Attempt {
            qint64 loadedVersion;
            TeamChange::Outcome outcome;
            qint64 savedVersion;
            QString note;
        };
        constexpr int kSaves = 60;
        std::vector<Attempt> attempts[2];
        QString failures[2];
        std::latch bothLoaded(2);
        auto colleague = [&](int who) {
            bool arrived = false;
            try {
                const auto connection = member();
                TeamCustomers customers(*connection);
                TeamCustomer loaded = *customers.read(key);
                // Both have loaded the same version before either saves.
                arrived = true;
                bothLoaded.arrive_and_wait();
                for (int i = 0; i < kSaves; ++i) {
                    QStringList fields = loaded.fields;
                    fields[10] = QStringLiteral("同事%1 第%2次").arg(who).arg(i);
                    const TeamChange change = customers.edit(key, loaded.rowVersion, fields);
                    attempts[who].push_back(
                        {loaded.rowVersion, change.outcome, change.current.rowVersion, fields[10]});
                    loaded = change.current;
                }
            } catch (const TeamError& error) {
                failures[who] = error.message();
                if (!arrived) bothLoaded.count_down();  // the other must not wait forever
            }
        };
        std::thread first(colleague, 0);
        std::thread second(colleague, 1);
        first.join();
        second.join();
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());

        QStringList accepted;
        int refused = 0;
        for (const auto& list : attempts) {
            QCOMPARE(int(list.size()), kSaves);
            for (const Attempt& attempt : list) {
                if (attempt.outcome == TeamChange::Outcome::Done) {
                    QCOMPARE(attempt.savedVersion, attempt.loadedVersion + 1);
                    accepted << QStringLiteral("%1 %2").arg(attempt.savedVersion).arg(attempt.note);
                } else {
                    QCOMPARE(attempt.outcome, TeamChange::Outcome::Changed);
                    QVERIFY(attempt.savedVersion > attempt.loadedVersion);
                    ++refused;
                }
            }
        }
        accepted.sort();
        QStringList written =
            query(QStringLiteral("SELECT 行版本 || ' ' || 备注 FROM public.written")).split(u'\n');
        written.sort();
        QCOMPARE(written, accepted);
        QCOMPARE(accepted.size() + refused, 2 * kSaves);
        QVERIFY(refused >= 1);  // one of the two first saves came too late
        QCOMPARE(
            query(QStringLiteral("SELECT 行版本 FROM corvane.MyTable WHERE 序号 = %1").arg(key)),
            QString::number(accepted.size() + 1));
    }

    // Two colleagues deleting the same records at once: each record goes
    // into the bin once, and whoever came second is told it is gone.
    void racingDeletionsMoveEachRecordOnce() {
        const auto setup = member();
        std::vector<TeamCustomer> records;
        for (int i = 0; i < 20; ++i)
            records.push_back(TeamCustomers(*setup).add(
                shop(QStringLiteral("客户%1").arg(i), QStringLiteral("未成交"))));

        std::vector<TeamChange::Outcome> outcomes[2];
        QString failures[2];
        std::latch bothConnected(2);
        auto colleague = [&](int who) {
            bool arrived = false;
            try {
                const auto connection = member();
                TeamCustomers customers(*connection);
                arrived = true;
                bothConnected.arrive_and_wait();
                for (const TeamCustomer& record : records)
                    outcomes[who].push_back(
                        customers.moveToBin(record.key, record.rowVersion, kNow).outcome);
            } catch (const TeamError& error) {
                failures[who] = error.message();
                if (!arrived) bothConnected.count_down();
            }
        };
        std::thread first(colleague, 0);
        std::thread second(colleague, 1);
        first.join();
        second.join();
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        for (size_t i = 0; i < records.size(); ++i) {
            const auto pair = std::minmax(outcomes[0].at(i), outcomes[1].at(i));
            QCOMPARE(pair.first, TeamChange::Outcome::Done);
            QCOMPARE(pair.second, TeamChange::Outcome::Gone);
        }
        QCOMPARE(query(QStringLiteral("SELECT count(*) || '/' || count(DISTINCT 序号) FROM "
                                      "corvane.MyTable_RecycleBin")),
                 QStringLiteral("20/20"));
        QCOMPARE(query(QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("0"));
    }

    // The listings read in slices, with records deleted and added between
    // slices as colleagues do, give the keys a plain SELECT gives.
    void listingsReadInSlicesFollowTheServer_data() {
        QTest::addColumn<QString>("status");  // empty: all records
        QTest::addColumn<QString>("order");   // the same listing as a plain SELECT
        QTest::newRow("all records") << QString() << QStringLiteral("ORDER BY 序号 DESC");
        for (const QString& status :
             {QStringLiteral("跟进中"), QStringLiteral("未成交"), QStringLiteral("已成交")})
            QTest::newRow(qPrintable(status))
                << status << QStringLiteral("WHERE 类型 = '%1' ORDER BY 序号").arg(status);
    }
    void listingsReadInSlicesFollowTheServer() {
        QFETCH(QString, status);
        QFETCH(QString, order);
        const auto a = member();
        TeamCustomers customers(*a);
        // Status words as typed, one nobody lists, blanks and a missing one.
        const QStringList statuses = {QStringLiteral("跟进中"),
                                      QStringLiteral("已成交"),
                                      QStringLiteral("未成交"),
                                      QStringLiteral("跟进中 "),
                                      QString(),
                                      QStringLiteral("跟进中"),
                                      QStringLiteral("老客户")};
        for (int i = 0; i < 40; ++i)
            customers.add(shop(QStringLiteral("客户%1").arg(i), statuses.at(i % statuses.size())));
        a->exec(QStringLiteral("UPDATE corvane.MyTable SET 类型 = NULL WHERE 类型 = ''"));

        TeamListing listing =
            status.isEmpty() ? TeamListing::allRecords(*a) : TeamListing::ofStatus(*a, status);
        const QString plain = QStringLiteral("SELECT 序号 FROM corvane.MyTable ") + order;
        QCOMPARE(QString::number(listing.count()),
                 query(QStringLiteral("SELECT count(*) FROM (%1) AS listed").arg(plain)));

        std::vector<qint64> keys = listing.firstKeys(4);
        const std::vector<qint64> first = keys;
        // A colleague deletes a record not yet read and one already read,
        // and adds one (it belongs at the top or the end, not in between).
        const auto b = member();
        TeamCustomers colleague(*b);
        const QStringList remaining = query(plain).split(u'\n');
        for (const QString& text : {remaining.at(1), remaining.at(remaining.size() - 2)}) {
            const qint64 key = text.toLongLong();
            QCOMPARE(colleague.moveToBin(key, colleague.read(key)->rowVersion, kNow).outcome,
                     TeamChange::Outcome::Done);
        }
        colleague.add(shop(QStringLiteral("新客户"), status));
        for (;;) {
            const std::vector<qint64> slice = listing.keysAfter(keys.back(), 4);
            keys.insert(keys.end(), slice.begin(), slice.end());
            if (slice.size() < 4) break;
        }
        // What came after the first slice is the server's listing from there.
        const QStringList now = query(plain).split(u'\n');
        QStringList expected;
        for (const qint64 key : first) expected << QString::number(key);
        expected.append(now.mid(now.indexOf(QString::number(first.back())) + 1));
        QCOMPARE(keyText(keys), expected.join(u'\n'));

        // The rows on screen, one of them deleted since: in the keys' order.
        const std::vector<qint64> onScreen{keys.at(2), first.at(1), keys.at(0)};
        const auto rows = listing.rowsOf(onScreen);
        QCOMPARE(rows.size(), size_t(3));
        QVERIFY(rows[0] && rows[2]);
        QVERIFY(!rows[1]);
        QCOMPARE(rows[0]->key, keys.at(2));
        QCOMPARE(rows[2]->fields.at(0),
                 query(QStringLiteral("SELECT 客户名称 FROM corvane.MyTable WHERE 序号 = %1")
                           .arg(keys.at(0))));
        QCOMPARE(listing.rowsOf({}).size(), size_t(0));
    }

    // Another window hears of an edit and of a deletion, and of nothing when
    // a stale edit changed nothing.
    void changesReachTheOtherWindows() {
        const auto listener = member();
        listener->listen(QStringLiteral("corvane_customers"));
        QSocketNotifier notifier(qintptr(listener->socket()), QSocketNotifier::Read);
        QSignalSpy activated(&notifier, &QSocketNotifier::activated);

        const auto a = member();
        TeamCustomers customers(*a);
        const TeamCustomer added =
            customers.add(shop(QStringLiteral("天河五金"), QStringLiteral("未成交")));
        const TeamChange edited = customers.edit(added.key, added.rowVersion, added.fields);
        QCOMPARE(edited.outcome, TeamChange::Outcome::Done);
        QCOMPARE(customers.edit(added.key, added.rowVersion, added.fields).outcome,
                 TeamChange::Outcome::Changed);
        QCOMPARE(customers.moveToBin(added.key, edited.current.rowVersion, kNow).outcome,
                 TeamChange::Outcome::Done);
        // The last notice: everything before it has arrived.
        const TeamCustomer last =
            customers.add(shop(QStringLiteral("天河五金"), QStringLiteral("未成交")));

        QStringList heard;
        while (heard.size() < 4) {
            QVERIFY(activated.wait(30000));
            for (const TeamNotification& notice : listener->takeNotifications())
                heard << notice.payload;
        }
        // Each names the record it changed.
        const QString key = QString::number(added.key);
        QCOMPARE(heard,
                 (QStringList{QStringLiteral("INSERT ") + key, QStringLiteral("UPDATE ") + key,
                              QStringLiteral("DELETE ") + key,
                              QStringLiteral("INSERT ") + QString::number(last.key)}));
    }
};

QTEST_GUILESS_MAIN(TestTeamCustomers)
#include "test_team_customers.moc"
