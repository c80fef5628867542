// Corvane's schema on a real server: made by the first administrator's
// log-in, left alone when current, upgraded in one piece, never laid over
// someone else's data; and the server itself holding members to their share.
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <functional>
#include <memory>

#include "TeamColleagues.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane::team;
using corvane::test::failureOf;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

// One fixed time serves as edit time, follow-up time and deletion time, so checks can compare
// whole strings, such as "明珠贸易/2026-03-05 09:30:00/约了下周见面" for a record in the bin.
const QString kNow = QStringLiteral("2026-03-05 09:30:00");

}  // namespace

// One server lasts for the whole class, while the tests work in databases of their own, so a
// schema made or refused in one leaves the next untouched. A test acts through TeamConnection, as
// member or administrator, and mostly checks the result through psql, which sees only what was
// committed. Roles, unlike tables, belong to the whole server, which is why names made here
// usually start with the database's name.
class TestTeamSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    // Asks through psql instead of a TeamConnection, so the answer doesn't depend on the
    // connection under test or on a transaction it may have open.
    QString query(const TeamTestDatabase& db, const QString& sql) {
        const corvane::test::PsqlRun run = server_->psql(db.name, sql);
        // qFail records the failure but doesn't leave the calling test. The output is still
        // returned, so the comparison that follows runs too and may report a second failure.
        if (run.exitCode != 0)
            QTest::qFail(qPrintable(QStringLiteral("psql: ") + run.errors), __FILE__, __LINE__);
        return run.output;
    }
    // Everything in the database that a schema change would touch.
    QString catalog(const TeamTestDatabase& db) {
        // Joins three parts with '|': relations outside the system schemas with their kind, the
        // schema names, and the database's access list. That list is null while the database has
        // its default privileges and then reads '-'. Columns and row counts aren't in it, so a
        // test that must notice those asks for them separately.
        return query(db,
                     QStringLiteral(
                         "SELECT string_agg(n.nspname || '.' || c.relname || ':' || "
                         "c.relkind::text, ',' ORDER BY 1) FROM pg_class c JOIN pg_namespace n ON "
                         "n.oid = c.relnamespace WHERE n.nspname NOT IN ('pg_catalog', "
                         "'information_schema', 'pg_toast')")) +
               u'|' +
               query(db, QStringLiteral("SELECT string_agg(nspname, ',' ORDER BY 1) FROM "
                                        "pg_namespace")) +
               u'|' +
               query(db, QStringLiteral("SELECT coalesce(datacl::text, '-') FROM pg_database "
                                        "WHERE datname = current_database()"));
    }
    // Returns the 序号 the server gave the record, taken from RETURNING in the same statement, so
    // callers can address the record later without searching for it by name.
    qint64 insertCustomer(TeamConnection& c, const QString& name) {
        return c
            .scalar(
                QStringLiteral("INSERT INTO corvane.MyTable(客户名称, 联系方式, 类型, 编辑时间) "
                               "VALUES ($1, $2, $3, $4) RETURNING 序号"),
                {name, QStringLiteral("0755-8888 1234"), QStringLiteral("意向客户"), kNow})
            .toLongLong();
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    // Qt Test calls this before each test function and again before each data row. A failure or
    // skip raised here keeps the test body from running, so the tests use server_ without checking
    // it.
    void init() { TEAM_SERVER_REQUIRED(server_); }

    // Walks one database through its first log-ins in order: a member is refused, the
    // administrator creates the schema, a role outside the team is shut out, and further calls to
    // prepare() find nothing to do.
    void firstAdministratorCreatesTheSchema() {
        const TeamTestDatabase db = server_->createDatabase();
        {
            // A member cannot make it, and nothing is made.
            TeamConnection m = server_->memberOf(db);
            const QString before = catalog(db);
            // The refusal has the kind Schema, not PermissionDenied: the member reads who has to
            // log in first instead of an error about rights. The same call by a member succeeds
            // further down, once the schema exists.
            const TeamError error = failureOf([&] { TeamSchema(m).prepare(); });
            QCOMPARE(error.kind(), TeamError::Kind::Schema);
            QCOMPARE(error.message(), QStringLiteral("团队数据库还没有建立，请管理员先登录一次。"));
            QCOMPARE(catalog(db), before);
        }
        TeamConnection a = server_->administratorOf(db);
        QCOMPARE(TeamSchema(a).prepare(), TeamSchema::Outcome::Created);
        // A new database must end at the version of the program's last step. A lower number would
        // make the next log-in try to upgrade it.
        QCOMPARE(query(db, QStringLiteral("SELECT 版本 FROM corvane.SchemaVersion")),
                 QString::number(TeamSchema(a).targetVersion()));
        // The file's tables, under their names, owned by the team.
        QCOMPARE(query(db, QStringLiteral(
                               "SELECT string_agg(c.relname || ':' || pg_get_userbyid(c.relowner), "
                               "',' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n ON "
                               "n.oid = c.relnamespace WHERE n.nspname = 'corvane' AND c.relkind "
                               "IN ('r', 'v')")),
                 QStringLiteral("mytable:%1,mytable_admin:%1,mytable_followup:%1,"
                                "mytable_followupdue:%1,mytable_recyclebin:%1,"
                                "mytable_recyclebin_followup:%1,schemaversion:%1")
                     .arg(administratorGroupOf(db.name)));
        // The column order is compared as well, so a step that adds a column to MyTable has to
        // extend this list. The table name is in lower case because PostgreSQL folds unquoted
        // names.
        QCOMPARE(
            query(db, QStringLiteral("SELECT string_agg(column_name, ',' ORDER BY "
                                     "ordinal_position) FROM information_schema.columns "
                                     "WHERE table_schema = 'corvane' AND table_name = "
                                     "'mytable'")),
            QStringLiteral("序号,客户名称,联系人,联系方式,职位,客户渠道,类型,企业类别,行业类别,"
                           "编辑时间,级别,备注,行版本,检索词,客户名称排序,联系人排序"));
        // Only the team may connect now.
        const QString outsider = db.name + QStringLiteral("_outsider");
        // A role with a valid log-in but no place in the team's groups. It is made from the
        // postgres database, since roles are shared by all databases of a server.
        QCOMPARE(server_
                     ->psql(QStringLiteral("postgres"),
                            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'outside'").arg(outsider))
                     .exitCode,
                 0);
        // The password is right, so what stops this log-in is the missing right to connect to the
        // database. That is reported as Unreachable with a reason, apart from WrongPassword.
        const TeamError shutOut =
            failureOf([&] { TeamConnection(server_->settings(db.name, outsider), "outside"); });
        QCOMPARE(shutOut.kind(), TeamError::Kind::Unreachable);
        QCOMPARE(shutOut.message(),
                 QStringLiteral(
                     "无法连接团队服务器：这个用户不是这个团队的成员，没有进入团队数据库的权限"));

        // Running again, as anyone, changes nothing.
        const QString made = catalog(db);
        // UpToDate has to hold for both kinds of user: members log in with the same call and have
        // no right to change the schema.
        QCOMPARE(TeamSchema(a).prepare(), TeamSchema::Outcome::UpToDate);
        TeamConnection m = server_->memberOf(db);
        QCOMPARE(TeamSchema(m).prepare(), TeamSchema::Outcome::UpToDate);
        QCOMPARE(catalog(db), made);
    }

    // A server set up by hand: only a database and its owner, who may
    // create roles. The first log-in makes the groups too.
    void aBareServerGetsTheGroupsToo() {
        // This test doesn't use createDatabase(), because the point is a server where nobody has
        // prepared the groups. The names are therefore fixed.
        const QString name = QStringLiteral("bare");
        const QString founder = QStringLiteral("bare_founder");
        // The role comes first because the database names it as owner. Each statement gets its own
        // psql run, as CREATE DATABASE can't run inside a transaction block.
        for (const QString& statement :
             {QStringLiteral("CREATE ROLE bare_founder LOGIN CREATEROLE PASSWORD 'founder-pass'"),
              QStringLiteral("CREATE DATABASE bare OWNER bare_founder")})
            QCOMPARE(server_->psql(QStringLiteral("postgres"), statement).exitCode, 0);
        TeamConnection a(server_->settings(name, founder), "founder-pass");
        // Asked before prepare(), when there is no administrators' group to belong to yet: the
        // founder must already count as administrator, or nobody could make the first schema.
        QVERIFY(TeamSchema(a).isAdministrator());
        QCOMPARE(TeamSchema(a).prepare(), TeamSchema::Outcome::Created);
        // Two links are checked: the founder is in bare_administrators, and that group is in
        // bare_members. Rights given to members thus reach administrators through the chain.
        QCOMPARE(server_
                     ->psql(name, QStringLiteral("SELECT pg_has_role('bare_founder', "
                                                 "'bare_administrators', 'MEMBER') AND "
                                                 "pg_has_role('bare_administrators', "
                                                 "'bare_members', 'MEMBER')"))
                     .output,
                 QStringLiteral("t"));

        // The last argument, false, makes an ordinary member. Her insert goes through and her
        // DELETE is refused, which shows that the groups made a moment ago carry the intended
        // rights.
        TeamColleagues(a).add(QStringLiteral("bare_sales"), "sales-pass", false);
        TeamConnection m(server_->settings(name, QStringLiteral("bare_sales")), "sales-pass");
        insertCustomer(m, QStringLiteral("盛世小卖部"));
        QCOMPARE(failureOf([&] { m.exec(QStringLiteral("DELETE FROM corvane.MyTable")); }).kind(),
                 TeamError::Kind::PermissionDenied);
    }

    // Each row gives SQL to run before the first log-in and the name that must appear in the
    // refusal, so the administrator can tell which data is in the way.
    void otherDataIsRefusedAndLeftAlone_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("named");
        QTest::newRow("a table in public")
            << "CREATE TABLE public.orders(id int); INSERT INTO public.orders VALUES (1)"
            << "public.orders";
        QTest::newRow("another schema") << "CREATE SCHEMA erp"
                                        << "erp";
        // The schema and table have the names the program uses, but there is no SchemaVersion
        // table. Matching names alone must not make prepare() take the schema for its own.
        QTest::newRow("a corvane schema not ours")
            << "CREATE SCHEMA corvane; CREATE TABLE corvane.mytable(x int)"
            << "corvane";
    }

    void otherDataIsRefusedAndLeftAlone() {
        QFETCH(QString, setup);
        QFETCH(QString, named);
        const TeamTestDatabase db = server_->createDatabase();
        QCOMPARE(server_->psql(db.name, setup).exitCode, 0);
        const QString before = catalog(db);
        TeamConnection a = server_->administratorOf(db);
        // Uses an administrator, who would be able to create the schema here, so the refusal is
        // due to the data found and not to missing rights.
        const TeamError error = failureOf([&] { TeamSchema(a).prepare(); });
        QCOMPARE(error.kind(), TeamError::Kind::Schema);
        QVERIFY2(error.message().contains(named) &&
                     error.message().contains(QStringLiteral("Corvane 不会改动它")),
                 qPrintable(error.message()));
        QCOMPARE(catalog(db), before);
        // prepare() must end its transaction when it throws as well. Otherwise the next statements
        // on this connection would land inside it, and locks it took would stay.
        QVERIFY(!a.inTransaction());
    }

    // An extension puts functions and types of its own into the database. These must not count as
    // someone else's data, or a database with pg_trgm installed beforehand could never be used.
    void extensionsAreNotOtherData() {
        const TeamTestDatabase db = server_->createDatabase();
        QCOMPARE(server_->psql(db.name, QStringLiteral("CREATE EXTENSION pg_trgm")).exitCode, 0);
        TeamConnection a = server_->administratorOf(db);
        QCOMPARE(TeamSchema(a).prepare(), TeamSchema::Outcome::Created);
    }

    // Runs three lists of steps against one database: one that fails halfway, one that succeeds,
    // and at last the program's own, which is then older than the database.
    void upgradesRunWholeOrNotAtAll() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection a = server_->administratorOf(db);
        QCOMPARE(TeamSchema(a).prepare(), TeamSchema::Outcome::Created);
        const qint64 key = insertCustomer(a, QStringLiteral("盛世小卖部"));
        const int current = TeamSchema(a).targetVersion();

        // Stands for the next release: the program's steps plus one that adds a column and grants
        // it. {members} isn't SQL, so the step works only if prepare() puts the group's name in
        // its place.
        QList<SchemaStep> newer = TeamSchema::programSteps();
        newer.append({current + 1,
                      {QStringLiteral("ALTER TABLE corvane.MyTable ADD COLUMN 地区 text"),
                       QStringLiteral("GRANT UPDATE(地区) ON corvane.MyTable TO {members}")}});
        // The good step stays in front of the bad one, so the failure comes after 地区 was already
        // added. Only undoing both steps leaves the version at current; keeping the first would
        // show current + 1.
        QList<SchemaStep> broken = newer;
        broken.append(
            {current + 2, {QStringLiteral("ALTER TABLE corvane.无此表 ADD COLUMN x text")}});

        const QString before = catalog(db);
        // The server's own error comes through with the kind Statement, unlike the Schema refusals
        // that prepare() words for the user.
        const TeamError failed = failureOf([&] { TeamSchema(a, broken).prepare(); });
        QCOMPARE(failed.kind(), TeamError::Kind::Statement);
        QCOMPARE(catalog(db), before);
        QCOMPARE(query(db, QStringLiteral("SELECT 版本 FROM corvane.SchemaVersion")),
                 QString::number(current));

        {
            // A member cannot upgrade either.
            TeamConnection m = server_->memberOf(db);
            // The member's connection is given the newer steps, as if a colleague had installed
            // the new program before the administrator did.
            const TeamError error = failureOf([&] { TeamSchema(m, newer).prepare(); });
            QVERIFY2(
                error.message().contains(QStringLiteral("请管理员先用这个版本的 Corvane 登录一次")),
                qPrintable(error.message()));
        }

        // This also proves the failed run left no column behind, which catalog() wouldn't show:
        // adding 地区 a second time would be an error.
        QCOMPARE(TeamSchema(a, newer).prepare(), TeamSchema::Outcome::Upgraded);
        QCOMPARE(query(db, QStringLiteral("SELECT 版本 FROM corvane.SchemaVersion")),
                 QString::number(current + 1));
        TeamConnection m = server_->memberOf(db);
        // Done as a member on purpose: the update passes only because the step granted UPDATE on
        // the new column. A step that adds a column without such a grant would leave members
        // unable to edit it.
        m.exec(QStringLiteral("UPDATE corvane.MyTable SET 地区 = $1 WHERE 序号 = $2"),
               {QStringLiteral("华南"), key});
        QCOMPARE(query(db, QStringLiteral("SELECT 客户名称 || 地区 FROM corvane.MyTable")),
                 QStringLiteral("盛世小卖部华南"));

        // This program meets a database a newer one upgraded.
        const TeamError tooNew = failureOf([&] { TeamSchema(a).prepare(); });
        QCOMPARE(tooNew.kind(), TeamError::Kind::Schema);
        QVERIFY2(tooNew.message().contains(QStringLiteral("更新版本的 Corvane")),
                 qPrintable(tooNew.message()));
    }

    // Goes through a member's daily work first, then through statements that need an
    // administrator. They are sent as plain SQL, so it is the server's rights that refuse them and
    // not a check in the program.
    void theServerHoldsMembersToTheirShare() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection a = server_->administratorOf(db);
        TeamSchema(a).prepare();
        TeamConnection m = server_->memberOf(db);

        // What a member does.
        const qint64 first = insertCustomer(m, QStringLiteral("盛世小卖部"));
        const qint64 second = insertCustomer(m, QStringLiteral("明珠贸易"));
        insertCustomer(m, QStringLiteral("天河五金"));
        // Raises the record's 行版本 from 1 to 2, which is checked below. Members can't set that
        // column themselves, as the refused list shows.
        m.exec(QStringLiteral("UPDATE corvane.MyTable SET 类型 = $1 WHERE 序号 = $2"),
               {QStringLiteral("成交客户"), first});
        // Of the three customers only this one gets a follow-up, and it has a next date, so
        // MyTable_FollowUpDue must hold exactly one row.
        m.exec(
            QStringLiteral("INSERT INTO corvane.MyTable_FollowUp(客户序号, 跟进时间, 方式, 内容, "
                           "下次跟进) VALUES ($1, $2, $3, $4, $5)"),
            {second, kNow, QStringLiteral("电话"), QStringLiteral("约了下周见面"),
             QStringLiteral("2026-03-12")});
        QCOMPARE(m.scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable_FollowUpDue")),
                 QStringLiteral("1"));
        // A member may not DELETE from MyTable, so this function is the way to put a record into
        // the bin. It answers t when the record was moved.
        QCOMPARE(
            m.scalar(QStringLiteral("SELECT corvane.MyTable_MoveToBin($1, 1, $2)"), {second, kNow}),
            QStringLiteral("t"));
        QCOMPARE(
            query(db,
                  QStringLiteral("SELECT 行版本 FROM corvane.MyTable WHERE 序号 = %1").arg(first)),
            QStringLiteral("2"));
        // The join on 回收序号 gives a row only if the follow-up went into the bin together with its
        // customer and still points to it.
        QCOMPARE(
            query(db, QStringLiteral("SELECT b.客户名称 || '/' || b.删除时间 || '/' || f.内容 "
                                     "FROM corvane.MyTable_RecycleBin b JOIN "
                                     "corvane.MyTable_RecycleBin_FollowUp f USING (回收序号)")),
            QStringLiteral("明珠贸易/%1/约了下周见面").arg(kNow));
        QCOMPARE(query(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 QStringLiteral("2"));

        // What only an administrator does: refused by the server itself.
        const QStringList refused = {
            QStringLiteral("DELETE FROM corvane.MyTable"),
            QStringLiteral("TRUNCATE corvane.MyTable"),
            QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin"),
            QStringLiteral("INSERT INTO corvane.MyTable(序号, 客户名称) SELECT 序号, 客户名称 FROM "
                           "corvane.MyTable_RecycleBin"),
            QStringLiteral("UPDATE corvane.MyTable SET 行版本 = 1"),
            QStringLiteral("CREATE ROLE intruder LOGIN"),
            QStringLiteral("SELECT corvane.add_colleague('intruder', 'x', true)"),
            QStringLiteral("CREATE TABLE corvane.extra(x int)"),
        };
        // The row count is added because catalog() knows nothing of rows: a DELETE or TRUNCATE
        // that got through would leave the catalog as it was.
        const QString before =
            catalog(db) + query(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable"));
        // The statements run outside any transaction, so one refusal doesn't affect the next and
        // each must earn its own PermissionDenied.
        for (const QString& statement : refused) {
            const TeamError error = failureOf([&] { m.exec(statement); });
            QVERIFY2(error.kind() == TeamError::Kind::PermissionDenied,
                     qPrintable(statement + QStringLiteral(" → ") + error.message()));
        }
        QCOMPARE(catalog(db) + query(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable")),
                 before);

        // The same for an administrator.
        a.exec(QStringLiteral("DELETE FROM corvane.MyTable"));
        // Emptying the bin must take the follow-ups along. One was there, moved in above, and none
        // may remain without its customer.
        a.exec(QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin"));
        QCOMPARE(
            query(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable_RecycleBin_FollowUp")),
            QStringLiteral("0"));
    }

    // Every window hears which records a statement changed, by 序号, or "*"
    // when a statement changed too many to name in one notice.
    void customerChangesAreAnnounced_data() {
        // byMember chooses the connection that runs the statement; deleting, truncating and
        // renumbering go to the administrator. The keys in "heard" must be written in text order,
        // because the test sorts them that way before comparing.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("byMember");
        QTest::addColumn<QString>("heard");
        const QString insert = QStringLiteral(
            "INSERT INTO corvane.MyTable(客户名称) SELECT '客户' || n FROM "
            "generate_series(1, %1) AS n");
        // Three customers, 1 to 3, are there before each statement, and 300
        // with keys of 19 digits (another program numbered them).
        QTest::newRow("a colleague's import") << insert.arg(500) << true << "INSERT *";
        // The new keys are 4 and 5 although far larger ones exist: rows inserted with an explicit
        // 序号 don't advance the server's numbering.
        QTest::newRow("a few added") << insert.arg(2) << true << "INSERT 4,5";
        QTest::newRow("two edited")
            << "UPDATE corvane.MyTable SET 职位 = '店长' WHERE 序号 IN (1, 3)" << true
            << "UPDATE 1,3";
        // A changed key has to be announced under both numbers, since windows may still show the
        // old one. As text, "10" sorts before "2".
        QTest::newRow("renumbered with psql")
            << "UPDATE corvane.MyTable SET 序号 = 10 WHERE 序号 = 2" << false << "UPDATE 10,2";
        QTest::newRow("deleted") << "DELETE FROM corvane.MyTable WHERE 序号 IN (2, 3)" << false
                                 << "DELETE 2,3";
        QTest::newRow("emptied") << "TRUNCATE corvane.MyTable CASCADE" << false << "TRUNCATE";
        // 300 records with keys of 19 digits renumbered: 600 keys would not
        // fit in a notice.
        QTest::newRow("long keys renumbered")
            << "UPDATE corvane.MyTable SET 序号 = 序号 + 1000 WHERE 序号 > 1000000000000000000"
            << false << "UPDATE *";
    }

    void customerChangesAreAnnounced() {
        QFETCH(QString, statement);
        QFETCH(bool, byMember);
        QFETCH(QString, heard);
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection a = server_->administratorOf(db);
        TeamSchema(a).prepare();
        a.exec(
            QStringLiteral("INSERT INTO corvane.MyTable(客户名称) VALUES ('一'), ('二'), ('三')"));
        // A key of 19 digits and a comma take 20 characters, so 300 keys need about 6000, while
        // old and new keys together need about 12000. PostgreSQL takes less than 8000 bytes in a
        // notice. Adding 1000 to keys ending in 1 to 300 gives 1001 to 1300, so no new key meets
        // an old one.
        a.exec(
            QStringLiteral("INSERT INTO corvane.MyTable(序号, 客户名称) SELECT n, '客户' FROM "
                           "generate_series(1000000000000000001, 1000000000000000300) AS n"));
        TeamConnection listener = server_->memberOf(db);
        // Listening starts only after the records above are in. Earlier, their own notices would
        // be heard too and the count of one below would fail.
        listener.listen(QStringLiteral("corvane_customers"));
        // The server sends notices unasked, so the test watches the connection's socket; the spy's
        // wait() runs the event loop that lets the notifier fire.
        QSocketNotifier notifier(qintptr(listener.socket()), QSocketNotifier::Read);
        QSignalSpy activated(&notifier, &QSocketNotifier::activated);

        TeamConnection m = server_->memberOf(db);
        (byMember ? m : a).exec(statement);
        QStringList notices;
        // A readable socket doesn't guarantee a complete notice, so the loop waits again until one
        // has been taken. It gives up when nothing arrives for 30 seconds.
        while (notices.isEmpty()) {
            QVERIFY(activated.wait(30000));
            for (const TeamNotification& notice : listener.takeNotifications())
                notices << notice.payload;
        }
        // One notice for the statement, not one for each row: the import of 500 customers must
        // also arrive as a single "INSERT *".
        QCOMPARE(notices.size(), 1);
        // The keys in any order.
        const auto sorted = [](const QString& payload) {
            // Splits the payload at the space and sorts the keys as text, so "UPDATE 2,10" becomes
            // "UPDATE 10,2". "TRUNCATE" has no second part and stays as it is.
            QStringList parts = payload.split(u' ');
            if (parts.size() > 1) {
                QStringList keys = parts[1].split(u',');
                keys.sort();
                parts[1] = keys.join(u',');
            }
            return parts.join(u' ');
        };
        QCOMPARE(sorted(notices.first()), heard);
    }

    void colleaguesComeAndGo() {
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection a = server_->administratorOf(db);
        TeamSchema(a).prepare();
        const QString name = db.name + QStringLiteral("_张三");
        // The constructor logs in and throws when refused, so this serves both ways: inside
        // failureOf() to see the refusal, and alone, where an exception would fail the test.
        const auto logIn = [&](const QByteArray& password) {
            return TeamConnection(server_->settings(db.name, name), password);
        };

        TeamColleagues(a).add(name, "first-pass", false);
        {
            // The block ends this connection before the password is changed and the role removed,
            // so the later checks depend on new log-ins only.
            TeamConnection colleague = logIn("first-pass");
            insertCustomer(colleague, QStringLiteral("张三的客户"));
            // A member manages nobody.
            const TeamError error =
                failureOf([&] { TeamColleagues(colleague).add(db.name + "_x", "p", false); });
            QCOMPARE(error.kind(), TeamError::Kind::PermissionDenied);
        }
        // The database's administrator, its member and 张三. The name the member tried to add must
        // not be among them.
        QCOMPARE(TeamColleagues(a).list().size(), 3);

        TeamColleagues(a).resetPassword(name, "second-pass");
        QCOMPARE(failureOf([&] { logIn("first-pass"); }).kind(), TeamError::Kind::WrongPassword);
        logIn("second-pass");

        // Another administrator can manage colleagues in turn.
        const QString boss = db.name + QStringLiteral("_李经理");
        // With true the new colleague becomes an administrator. He doesn't own the database, so
        // what he manages to do below comes from the group alone.
        TeamColleagues(a).add(boss, "boss-pass", true);
        TeamConnection b(server_->settings(db.name, boss), "boss-pass");
        QCOMPARE(TeamSchema(b).isAdministrator(), true);
        const TeamError twice = failureOf([&] { TeamColleagues(b).add(name, "again", false); });
        QVERIFY2(twice.message().contains(QStringLiteral("已有名为")), qPrintable(twice.message()));

        // Removed: the log-in goes, the records stay.
        TeamColleagues(b).remove(name);
        // PostgreSQL answers a log-in by an unknown role as it does a wrong password, so a removed
        // colleague gets WrongPassword and isn't told that the account is gone.
        QCOMPARE(failureOf([&] { logIn("second-pass"); }).kind(), TeamError::Kind::WrongPassword);
        QCOMPARE(query(db, QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 客户名称 = "
                                          "'张三的客户'")),
                 QStringLiteral("1"));
        // Only the team's own colleagues, and never oneself.
        const TeamError stranger = failureOf([&] { TeamColleagues(b).remove("postgres"); });
        QVERIFY2(stranger.message().contains(QStringLiteral("团队中没有名为")),
                 qPrintable(stranger.message()));
        // b is logged in as boss. Since he is an administrator and in the team, only the rule
        // about oneself can refuse this.
        const TeamError self = failureOf([&] { TeamColleagues(b).remove(boss); });
        QVERIFY2(self.message().contains(QStringLiteral("不能删除自己")),
                 qPrintable(self.message()));

        QStringList names;
        for (const Colleague& colleague : TeamColleagues(b).list())
            names << colleague.name + (colleague.administrator ? QStringLiteral("*") : QString());
        // 张三 is gone, and '*' marks administrators. The comparison includes the order in which
        // list() gives the names.
        QCOMPARE(names, QStringList({db.administrator + u'*', db.member, boss + u'*'}));
    }
};

// No window is needed, but an application object is: without its event loop the wait for notices
// couldn't work.
QTEST_GUILESS_MAIN(TestTeamSchema)
#include "test_team_schema.moc"
