// The customer list over both engines, the file and the team's server: the
// same listings, slices, pages and changes must show the same records the
// same way, and a colleague's write must never leave the list behind.
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "Connection.h"
#include "CustomerList.h"
#include "CustomerTable.h"
#include "Query.h"
#include "Schema.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamListingEngine.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane;
using corvane::test::Customer;
using corvane::test::CustomerTable;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;

namespace {

const QString kColumns = test::kTextColumns.join(QStringLiteral(", "));
const QString kSearchText = QStringLiteral("张三");

Customer shop(const QString& name, const QString& person, const QString& phone,
              const QString& status) {
    Customer c;
    c.name = name;
    c.linkman = person;
    c.contact = phone;
    c.type = status;
    return c;
}

// A shop owner's list: phones and landlines, a status word of their own, a
// blank one, one typed with a leading space, and the name 张三 in every column
// the search looks at.
const QList<Customer> kShops = {
    shop("盛世小卖部", "王老板", "13800138000", "跟进中"),
    shop("明珠贸易", "李经理", "0755-8888 1234", "未成交"),
    shop("天河五金", "张三", "13912345678", "已成交"),
    shop("老街茶铺", "陈姐", "020-3333 2222", "跟进中"),
    shop("张三", "赵六", "15000000000", "意向"),
    shop("华强电子", "孙八", "张三", "未成交"),
    shop("福满楼", "周九", "13700000000", ""),
    shop("城东药店", "吴十", "13600000000", " 跟进中"),
    shop("开心果园", "郑一", "13500000000", "已成交"),
    shop("张三", "钱七", "13400000000", "跟进中"),
};

// One engine with its data: our own connection, which the list reads and
// the commands write through, and a colleague's.
class Side {
public:
    virtual ~Side() = default;
    virtual std::unique_ptr<Query> list() = 0;
    virtual qint64 add(const Customer& c) = 0;
    // 客户名称, 联系人, 联系方式 and 类型 of the record.
    virtual void edit(qint64 key, const Customer& c) = 0;
    virtual void remove(qint64 key) = 0;
    virtual void colleagueRemoves(qint64 key) = 0;

    // Fills the list with kShops; their keys in that order.
    QList<qint64> fill() {
        QList<qint64> keys;
        for (const Customer& c : kShops) keys << add(c);
        return keys;
    }
};

class FileSide : public Side {
public:
    FileSide() {
        colleague_.setConnectionString(schema::connectionString(table_.dir.databaseFile()));
        colleague_.addParam(schema::passwordParam(QStringLiteral("807392")));
    }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"), &table_.connection);
    }
    qint64 add(const Customer& c) override {
        table_.connection.execSQL(
            QStringLiteral("INSERT INTO MyTable(%1) VALUES(?,?,?,?,?,?,?,?,?,?,?)").arg(kColumns),
            c.values());
        return table_.connection.lastInsertRowId();
    }
    void edit(qint64 key, const Customer& c) override {
        table_.connection.execSQL(QStringLiteral("UPDATE MyTable SET 客户名称 = ?, 联系人 = ?, "
                                                 "联系方式 = ?, 类型 = ? WHERE 序号 = ?"),
                                  {c.name, c.linkman, c.contact, c.type, QString::number(key)});
    }
    void remove(qint64 key) override { remove(table_.connection, key); }
    void colleagueRemoves(qint64 key) override { remove(colleague_, key); }

private:
    static void remove(Connection& connection, qint64 key) {
        connection.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 序号 = ?"),
                           {QString::number(key)});
    }
    CustomerTable table_{true};
    Connection colleague_;
};

// On the server the list and the commands run as a member; the colleague is
// the administrator.
class TeamSide : public Side {
public:
    explicit TeamSide(TeamTestServer& server) : db_(server.createDatabase()) {
        colleague_ = std::make_unique<team::TeamConnection>(
            server.settings(db_.name, db_.administrator), db_.administratorPassword);
        team::TeamSchema(*colleague_).prepare();
        own_ = std::make_unique<team::TeamConnection>(server.settings(db_.name, db_.member),
                                                      db_.memberPassword);
    }
    std::unique_ptr<Query> list() override {
        return std::make_unique<Query>(QStringLiteral("FDQuery1"),
                                       std::make_unique<team::TeamListingEngine>(*own_));
    }
    qint64 add(const Customer& c) override {
        QVariantList values;
        for (const QString& v : c.values()) values << v;
        return own_
            ->scalar(QStringLiteral("INSERT INTO corvane.MyTable(%1) VALUES($1, $2, $3, $4, $5, "
                                    "$6, $7, $8, $9, $10, $11) RETURNING 序号")
                         .arg(kColumns),
                     values)
            .toLongLong();
    }
    void edit(qint64 key, const Customer& c) override {
        own_->exec(QStringLiteral("UPDATE corvane.MyTable SET 客户名称 = $1, 联系人 = $2, "
                                  "联系方式 = $3, 类型 = $4 WHERE 序号 = $5"),
                   {c.name, c.linkman, c.contact, c.type, key});
    }
    // A member moves the record into the recycle bin.
    void remove(qint64 key) override {
        const QString version = own_->scalar(
            QStringLiteral("SELECT 行版本 FROM corvane.MyTable WHERE 序号 = $1"), {key});
        QCOMPARE(own_->scalar(QStringLiteral("SELECT corvane.MyTable_MoveToBin($1::bigint, "
                                             "$2::bigint, $3::text)"),
                              {key, version, QStringLiteral("2026-03-05 10:00:00")}),
                 QStringLiteral("t"));
    }
    void colleagueRemoves(qint64 key) override {
        colleague_->exec(QStringLiteral("DELETE FROM corvane.MyTable WHERE 序号 = $1"), {key});
    }

private:
    TeamTestDatabase db_;
    std::unique_ptr<team::TeamConnection> colleague_;
    std::unique_ptr<team::TeamConnection> own_;
};

struct Listing {
    const char* name;
    QString sql;
    QStringList values;
    // Which of kShops it lists; true for a listing newest first.
    std::function<bool(const Customer&)> lists;
    bool newestFirst = false;
};

QList<Listing> listings() {
    return {
        {"all", customerlist::kAllRecords, {}, [](const Customer&) { return true; }, true},
        {"跟进中",
         customerlist::kStatusFollowingUp,
         {},
         [](const Customer& c) { return c.type == QStringLiteral("跟进中"); }},
        {"未成交",
         customerlist::kStatusNotClosed,
         {},
         [](const Customer& c) { return c.type == QStringLiteral("未成交"); }},
        {"已成交",
         customerlist::kStatusClosed,
         {},
         [](const Customer& c) { return c.type == QStringLiteral("已成交"); }},
        {"search", customerlist::kSearch, customerlist::searchValues(kSearchText),
         [](const Customer& c) {
             return c.name == kSearchText || c.contact == kSearchText || c.linkman == kSearchText;
         }},
    };
}

Listing listingNamed(const QString& name) {
    for (const Listing& l : listings())
        if (name == QString::fromUtf8(l.name)) return l;
    return {};
}

// What the grid shows of a list: every row's texts, the count and the
// current row.
struct Shown {
    QList<QStringList> rows;
    int count;
    int current;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Query& query) {
    return {test::listedRows(query), query.recordCount(), query.recNo()};
}

char* toString(const Shown& s) {
    QStringList rows;
    for (const QStringList& row : s.rows) rows << row.mid(0, 2).join(u'/');
    return qstrdup(QStringLiteral("count %1, current %2: %3")
                       .arg(s.count)
                       .arg(s.current)
                       .arg(rows.join(u','))
                       .toUtf8()
                       .constData());
}

int fieldOf(const Query& query, const QString& name) {
    for (int f = 0; f < query.fieldCount(); ++f)
        if (query.fieldName(f) == name) return f;
    return -1;
}

}  // namespace

// The engine of a data row, made fresh for the test case; team rows skip
// when the machine has no PostgreSQL.
#define MAKE_SIDE(side)                                                                    \
    QFETCH(QString, engine);                                                               \
    if (engine == QLatin1String("team")) TEAM_SERVER_REQUIRED(server_);                    \
    const std::unique_ptr<Side> side = engine == QLatin1String("team")                     \
                                           ? std::unique_ptr<Side>(new TeamSide(*server_)) \
                                           : std::unique_ptr<Side>(new FileSide)

class TestListingEngines : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

    static void engineRows() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("team") << QStringLiteral("team");
    }

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }

    // Rows, order, count and texts of every customer listing, read in slices
    // of a few keys.
    void listsTheRecords_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("listing");
        for (const char* engine : {"file", "team"}) {
            for (const Listing& l : listings())
                QTest::addRow("%s %s", engine, l.name)
                    << QString::fromLatin1(engine) << QString::fromUtf8(l.name);
        }
    }

    void listsTheRecords() {
        MAKE_SIDE(side);
        QFETCH(QString, listing);
        const Listing l = listingNamed(listing);
        const QList<qint64> keys = side->fill();
        QList<QStringList> expected;  // 序号, 客户名称, 联系方式, 类型
        for (int i = 0; i < kShops.size(); ++i) {
            const Customer& c = kShops[i];
            const QStringList row{QString::number(keys[i]), c.name, c.contact, c.type};
            if (!l.lists(c)) continue;
            if (l.newestFirst)
                expected.prepend(row);
            else
                expected.append(row);
        }

        const std::unique_ptr<Query> list = side->list();
        list->setKeyBatches(2, 3);
        QCOMPARE(openCustomerList(*list, l.sql, l.values), int(expected.size()));
        QCOMPARE(list->recNo(), expected.isEmpty() ? -1 : 0);
        QStringList fields;
        for (int f = 0; f < list->fieldCount(); ++f) fields << list->fieldName(f);
        QCOMPARE(fields.mid(0, 12), QStringList{QStringLiteral("序号")} + test::kTextColumns);
        QList<QStringList> rows;
        for (int r = 0; r < list->recordCount(); ++r) {
            QStringList row;
            for (const char* name : {"序号", "客户名称", "联系方式", "类型"})
                row << list->text(r, fieldOf(*list, QString::fromUtf8(name)));
            rows << row;
        }
        QCOMPARE(rows, expected);
        if (engine == QLatin1String("team")) {
            // The row version comes last, where the window looks for it.
            QCOMPARE(fields.size(), qsizetype(13));
            QCOMPARE(fields.last(), QStringLiteral("行版本"));
            if (!rows.isEmpty()) QCOMPARE(list->text(0, 12), QStringLiteral("1"));
        }

        // A key view (the filter box, a sort) reads the listing's keys whole
        // right after the first few.
        const std::unique_ptr<Query> viewed = side->list();
        viewed->setKeyBatches(2, 3);
        viewed->setKeyView([](const Query::Listing& listing) {
            std::vector<qint64> keys = listing.keys();
            std::reverse(keys.begin(), keys.end());
            return keys;
        });
        openCustomerList(*viewed, l.sql, l.values);
        QList<qint64> reversed;
        for (const QStringList& row : expected) reversed.prepend(row[0].toLongLong());
        QCOMPARE(test::listedKeys(*viewed), reversed);
    }

    // One change of our own put into the list in place gives exactly what
    // running the listing again gives, and what a list opened afresh shows.
    void ownChangesApplyInPlace_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<int>("change");  // Query::Change
        QTest::addColumn<int>("index");   // the record edited or deleted (in kShops)
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        using C = Query::Change;
        struct Case {
            const char* name;
            const char* listing;
            C change;
            int shop;
            const char* customerName;
            const char* status;
        };
        const Case cases[] = {
            {"insert, newest first", "all", C::Insert, -1, "新客户", "跟进中"},
            {"insert into its status", "跟进中", C::Insert, -1, "新客户", "跟进中"},
            {"insert into another status", "跟进中", C::Insert, -1, "新客户", "已成交"},
            {"update leaves the status", "跟进中", C::Update, 3, "老街茶铺", "未成交"},
            {"update joins the status", "跟进中", C::Update, 1, "明珠贸易", "跟进中"},
            {"update joins the search", "search", C::Update, 0, "张三", "跟进中"},
            {"delete the current record", "all", C::Delete, 7, "", ""},
            {"delete from the search", "search", C::Delete, 9, "", ""},
        };
        for (const char* engine : {"file", "team"}) {
            for (const Case& c : cases) {
                QTest::addRow("%s %s", engine, c.name)
                    << QString::fromLatin1(engine) << QString::fromUtf8(c.listing) << int(c.change)
                    << c.shop << QString::fromUtf8(c.customerName) << QString::fromUtf8(c.status);
            }
        }
    }

    void ownChangesApplyInPlace() {
        MAKE_SIDE(side);
        QFETCH(QString, listing);
        QFETCH(int, change);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, status);
        const Listing l = listingNamed(listing);
        const QList<qint64> keys = side->fill();
        const std::unique_ptr<Query> changed = side->list();
        const std::unique_ptr<Query> refreshed = side->list();
        for (Query* list : {changed.get(), refreshed.get()}) {
            list->setKeyBatches(2, 3);
            openCustomerList(*list, l.sql, l.values);
            list->setRecNo(2);
        }

        const auto kind = Query::Change(change);
        const QString keyText = index >= 0 ? QString::number(keys[index]) : QString();
        Query::ChangeNote note = changed->noteChange(kind, keyText);
        Customer c = shop(name, QStringLiteral("新联系人"), QStringLiteral("13300000000"), status);
        if (kind == Query::Change::Insert) {
            note.key = side->add(c);
        } else if (kind == Query::Change::Update) {
            c.linkman = kShops[index].linkman;
            c.contact = kShops[index].contact;
            side->edit(keys[index], c);
        } else {
            side->remove(keys[index]);
        }
        QVERIFY(changed->applyChange(note));
        refreshed->refresh();
        QCOMPARE(shown(*changed), shown(*refreshed));

        const std::unique_ptr<Query> fresh = side->list();
        openCustomerList(*fresh, l.sql, l.values);
        QCOMPARE(test::listedRows(*fresh), shown(*changed).rows);
    }

    // A colleague's write before the note or between it and our statement
    // makes the list run its listing again: it then shows what a fresh list
    // shows, on the record that was current.
    void colleagueWriteMakesItRefresh_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("beforeTheNote");
        for (const char* engine : {"file", "team"}) {
            QTest::addRow("%s, colleague between note and change", engine)
                << QString::fromLatin1(engine) << false;
            QTest::addRow("%s, colleague before the note", engine)
                << QString::fromLatin1(engine) << true;
        }
    }

    void colleagueWriteMakesItRefresh() {
        MAKE_SIDE(side);
        QFETCH(bool, beforeTheNote);
        const QList<qint64> keys = side->fill();
        const std::unique_ptr<Query> list = side->list();
        list->setKeyBatches(2, 3);
        openCustomerList(*list, customerlist::kAllRecords);
        list->setRecNo(4);
        const QString current = list->fieldText(QStringLiteral("客户名称"));

        // The colleague deletes the newest record, above the current one.
        if (beforeTheNote) side->colleagueRemoves(keys.last());
        const Query::ChangeNote note =
            list->noteChange(Query::Change::Update, QString::number(keys[0]));
        if (!beforeTheNote) side->colleagueRemoves(keys.last());
        side->edit(keys[0], shop(QStringLiteral("盛世便利店"), QStringLiteral("王老板"),
                                 QStringLiteral("13800138000"), QStringLiteral("已成交")));
        QVERIFY(!list->applyChange(note));

        QCOMPARE(list->recordCount(), int(kShops.size()) - 1);
        QCOMPARE(list->recNo(), 3);
        QCOMPARE(list->fieldText(QStringLiteral("客户名称")), current);
        const std::unique_ptr<Query> fresh = side->list();
        openCustomerList(*fresh, customerlist::kAllRecords);
        QCOMPARE(test::listedRows(*list), test::listedRows(*fresh));
        QCOMPARE(test::listedRows(*list).last().at(1), QStringLiteral("盛世便利店"));
    }

    // An insert whose command does not hand its key to the note is listed
    // all the same: the engine's last insert, or the listing run again.
    void insertWithoutItsKeyIsListed_data() { engineRows(); }

    void insertWithoutItsKeyIsListed() {
        MAKE_SIDE(side);
        side->fill();
        const std::unique_ptr<Query> list = side->list();
        openCustomerList(*list, customerlist::kStatusFollowingUp);
        const Query::ChangeNote note = list->noteChange(Query::Change::Insert);
        const qint64 key = side->add(shop(QStringLiteral("新开的花店"), QStringLiteral("林小姐"),
                                          QStringLiteral("13100000000"), QStringLiteral("跟进中")));
        list->applyChange(note);

        const std::unique_ptr<Query> fresh = side->list();
        openCustomerList(*fresh, customerlist::kStatusFollowingUp);
        QCOMPARE(test::listedRows(*list), test::listedRows(*fresh));
        QCOMPARE(test::listedKeys(*list).last(), key);
    }

    // A record a colleague deleted after the list read its keys shows only
    // its 序号 until the list is read again.
    void goneRecordShowsItsKeyOnly_data() { engineRows(); }

    void goneRecordShowsItsKeyOnly() {
        MAKE_SIDE(side);
        const QList<qint64> keys = side->fill();
        const std::unique_ptr<Query> list = side->list();
        openCustomerList(*list, customerlist::kAllRecords);
        side->colleagueRemoves(keys[8]);  // row 1

        QCOMPARE(list->recordCount(), int(kShops.size()));
        QStringList gone(list->fieldCount());
        gone[0] = QString::number(keys[8]);
        QCOMPARE(test::listedRows(*list).at(1), gone);
        QCOMPARE(list->text(0, 1), kShops[9].name);
        QCOMPARE(list->text(2, 1), kShops[7].name);
    }

    // The team's server lists only the customer list statements; anything
    // else is refused in words the user understands, and the list stays
    // closed.
    void teamRefusesOtherStatements() {
        TEAM_SERVER_REQUIRED(server_);
        TeamSide side(*server_);
        side.fill();
        const std::unique_ptr<Query> list = side.list();
        try {
            openCustomerList(*list, QStringLiteral("SELECT * FROM MyTable WHERE 级别 = ?"),
                             {QStringLiteral("★★")});
            QFAIL("the statement was run");
        } catch (const team::TeamError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("团队模式下不能这样列出客户，请改用全部记录、状态或查找。"));
        }
        QVERIFY(!list->isOpen());
        QCOMPARE(openCustomerList(*list, customerlist::kAllRecords), int(kShops.size()));
    }
};

QTEST_GUILESS_MAIN(TestListingEngines)
#include "test_listing_engines.moc"
