// Ten colleagues at once on one team server, each with its own connection
// and the window's list of all customers: together about a hundred changes
// a second (adds, edits, moves into the bin), a tenth of them on the same
// hundred records. Nobody's accepted change may be lost, every refusal is
// counted, and every list ends up showing the server's table. The figures
// (changes per second, how soon a change is heard of) are printed, never
// asserted: the machine decides them.
#include <poll.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <array>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "CustomerList.h"
#include "Query.h"
#include "TeamConnection.h"
#include "TeamCustomers.h"
#include "TeamError.h"
#include "TeamListingEngine.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"

using namespace corvane;
using namespace corvane::team;
using corvane::test::TeamTestDatabase;
using corvane::test::TeamTestServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kColleagues = 10;
constexpr int kHotRecords = 100;
// Each colleague's own records before the changes start.
constexpr int kOwnAtStart = 20;
// Ten changes a second each.
constexpr auto kPace = 100ms;
// As the window does, notices arriving this close together are taken in
// with one reading of the list.
constexpr auto kGather = 50ms;
// Only against a hang: the notice that all changes are over never came.
constexpr auto kSettleGuard = 120s;

const QString kChannel = QStringLiteral("corvane_customers");
// Sent once everybody stopped: notices come in commit order, so whoever hears
// it has heard every change before it.
const QString kAllDone = QStringLiteral("all colleagues stopped");

int loadSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("CORVANE_TEAM_LOAD_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 60;
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A record as an owner types it, told apart by who saved it and when.
QStringList shop(int colleague, int saving) {
    static const QStringList names = {
        QStringLiteral("盛世小卖部"), QStringLiteral("明珠贸易"), QStringLiteral("天河五金"),
        QStringLiteral("老街茶铺"),   QStringLiteral("华强电子"), QStringLiteral("福满楼"),
        QStringLiteral("城东药店"),   QStringLiteral("开心果园"),
    };
    static const QStringList statuses = {QStringLiteral("跟进中"), QStringLiteral("未成交"),
                                         QStringLiteral("已成交"), QStringLiteral("意向")};
    return {names.at(saving % names.size()) + QString::number(saving),
            QStringLiteral("王老板"),
            QStringLiteral("1380013%1").arg(saving % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("店主"),
            QStringLiteral("朋友介绍"),
            statuses.at(saving % statuses.size()),
            QStringLiteral("个体"),
            QStringLiteral("零售"),
            now(),
            QStringLiteral("A"),
            QStringLiteral("%1号同事第%2次保存").arg(colleague).arg(saving)};
}

enum Kind { Add, Edit, Delete, kKinds };
const char* const kKindNames[kKinds] = {"add", "edit", "delete"};

struct Tally {
    int attempted = 0;
    int accepted = 0;
    int changed = 0;  // refused: a colleague changed the record since
    int gone = 0;     // refused: a colleague deleted it
};

// What a colleague's accepted writes left on a record.
struct Written {
    qint64 rowVersion = 0;
    QStringList fields;
};

struct Writes {
    std::map<qint64, Written> last;   // key: the last content written
    std::map<qint64, qint64> binned;  // key: the version moved into the bin
};

// An accepted change: when its statement started and when it came back.
struct Commit {
    Clock::time_point started;
    Clock::time_point returned;
};

// The latches all colleagues pass together.
struct Together {
    std::latch seeded{kColleagues};
    std::latch listening{kColleagues};
    std::latch stopped{kColleagues};
};

// One colleague: a thread of its own with a connection for its changes and
// its list, and one that listens for the server's notices.
class Colleague {
public:
    Colleague(int number, team::TeamSettings settings, QByteArray password, std::vector<qint64> hot,
              Together& together, Clock::duration duration)
        : number_(number),
          settings_(std::move(settings)),
          password_(std::move(password)),
          together_(together),
          duration_(duration),
          random_(unsigned(number) + 1) {
        for (const qint64 key : hot) hot_[key] = 1;
    }

    void run() {
        std::unique_ptr<TeamConnection> writer;
        std::unique_ptr<TeamConnection> listener;
        guarded([&] {
            writer = std::make_unique<TeamConnection>(settings_, password_);
            listener = std::make_unique<TeamConnection>(settings_, password_);
            TeamCustomers customers(*writer);
            for (int i = 0; i < kOwnAtStart; ++i) {
                const TeamCustomer added = customers.add(shop(number_, ++savings_));
                own_[added.key] = added.rowVersion;
                writes.last[added.key] = {added.rowVersion, added.fields};
            }
        });
        together_.seeded.arrive_and_wait();
        // Listening only now: the notices of the records made before never
        // arrive, so every notice heard belongs to a change measured.
        guarded([&] { listener->listen(kChannel); });
        together_.listening.arrive_and_wait();
        if (failure.isEmpty()) {
            writerPid = writer->backendPid();
            Query list(QStringLiteral("FDQuery1"), std::make_unique<TeamListingEngine>(*writer));
            guarded([&] {
                list.setSQL(customerlist::kAllRecords);
                list.open();
                change(*writer, *listener, list);
            });
            together_.stopped.count_down();
            guarded([&] { settle(*listener, list); });
        } else {
            together_.stopped.count_down();
        }
    }

    QString failure;
    int writerPid = 0;
    std::array<Tally, kKinds> hotTally;
    std::array<Tally, kKinds> ownTally;
    Writes writes;
    std::vector<Commit> commits;
    // Senders' server processes: when each of their notices was received.
    std::map<int, std::vector<Clock::time_point>> heard;
    QList<qint64> listedAtEnd;
    // How the list followed: read again whole, or its own change put in place.
    int listReadings = 0;
    int listInPlace = 0;

private:
    template <typename Step>
    void guarded(Step step) {
        if (!failure.isEmpty()) return;
        try {
            step();
        } catch (const Error& e) {
            failure = QStringLiteral("同事%1：%2").arg(number_).arg(e.message());
        }
    }

    // The changes, paced, and the list following the colleagues' notices in
    // between.
    void change(TeamConnection& writer, TeamConnection& listener, Query& list) {
        TeamCustomers customers(writer);
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + duration_;
        // Spread over the pace, so that the colleagues do not all commit at once.
        Clock::time_point next = start + kPace * number_ / kColleagues;
        std::optional<Clock::time_point> readListAt;
        for (Clock::time_point at = Clock::now(); at < end; at = Clock::now()) {
            if (readListAt && at >= *readListAt) {
                readListAt.reset();
                list.refresh();
                ++listReadings;
            } else if (at >= next) {
                changeOne(customers, list);
                // Behind the pace on a busy machine: no burst to catch up.
                next = std::max(next + kPace, Clock::now());
            } else {
                const Clock::time_point until = std::min({next, end, readListAt.value_or(end)});
                if (hear(listener, until) && !readListAt) readListAt = Clock::now() + kGather;
            }
            // The list reads the rest of its keys from the event loop.
            QCoreApplication::processEvents();
        }
    }

    // Waits for notices until `until`; true when a colleague's arrived.
    bool hear(TeamConnection& listener, Clock::time_point until, bool* allDone = nullptr) {
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd socket{listener.socket(), POLLIN, 0};
        if (::poll(&socket, 1, int(std::max<qint64>(0, wait))) <= 0) return false;
        const Clock::time_point received = Clock::now();
        bool colleagues = false;
        for (const TeamNotification& notice : listener.takeNotifications()) {
            if (notice.channel != kChannel || notice.senderPid == writerPid) continue;
            colleagues = true;
            if (notice.payload == kAllDone) {
                if (allDone) *allDone = true;
                continue;
            }
            heard[notice.senderPid].push_back(received);
        }
        return colleagues;
    }

    // After the last change: every notice heard, the list read once more as
    // the window reads it, and its keys taken.
    void settle(TeamConnection& listener, Query& list) {
        const Clock::time_point guard = Clock::now() + kSettleGuard;
        bool allDone = false;
        while (!allDone && Clock::now() < guard) hear(listener, guard, &allDone);
        if (!allDone) {
            failure = QStringLiteral("同事%1 没有收到结束的通知").arg(number_);
            return;
        }
        list.refresh();
        list.completeKeys();
        QCoreApplication::processEvents();
        for (int row = 0; row < list.recordCount(); ++row)
            listedAtEnd << list.text(row, 0).toLongLong();
    }

    void changeOne(TeamCustomers& customers, Query& list) {
        std::uniform_int_distribution<int> percent(0, 99);
        const bool onHot = percent(random_) < 10 && !hot_.empty();
        std::map<qint64, qint64>& known = onHot ? hot_ : own_;
        const int roll = percent(random_);
        const Kind kind = onHot ? (roll < 85 ? Edit : Delete)
                                : (own_.empty() || roll < 40 ? Add
                                   : roll < 80               ? Edit
                                                             : Delete);
        Tally& tally = (onHot ? hotTally : ownTally)[kind];
        ++tally.attempted;

        const QStringList fields = shop(number_, ++savings_);
        const Clock::time_point started = Clock::now();
        if (kind == Add) {
            Query::ChangeNote note = list.noteChange(Query::Change::Insert);
            const TeamCustomer added = customers.add(fields);
            commits.push_back({started, Clock::now()});
            ++tally.accepted;
            own_[added.key] = added.rowVersion;
            writes.last[added.key] = {added.rowVersion, added.fields};
            note.key = added.key;
            follow(list, note);
            return;
        }

        auto record = known.begin();
        std::advance(record, std::uniform_int_distribution<size_t>(0, known.size() - 1)(random_));
        const auto [key, version] = *record;
        const Query::ChangeNote note = list.noteChange(
            kind == Edit ? Query::Change::Update : Query::Change::Delete, QString::number(key));
        const TeamChange outcome = kind == Edit ? customers.edit(key, version, fields)
                                                : customers.moveToBin(key, version, now());
        switch (outcome.outcome) {
            case TeamChange::Outcome::Done:
                commits.push_back({started, Clock::now()});
                ++tally.accepted;
                if (kind == Edit) {
                    // Written over exactly the version it was based on.
                    if (outcome.current.rowVersion != version + 1 && failure.isEmpty())
                        failure = QStringLiteral("同事%1 基于第%2版的修改保存成了第%3版 (序号 %4)")
                                      .arg(number_)
                                      .arg(version)
                                      .arg(outcome.current.rowVersion)
                                      .arg(key);
                    record->second = outcome.current.rowVersion;
                    writes.last[key] = {outcome.current.rowVersion, outcome.current.fields};
                } else {
                    writes.binned[key] = version;
                    known.erase(record);
                }
                follow(list, note);
                return;
            case TeamChange::Outcome::Changed:
                // As the window reloads the record: the next try starts from it.
                ++tally.changed;
                record->second = outcome.current.rowVersion;
                break;
            case TeamChange::Outcome::Gone:
                ++tally.gone;
                known.erase(record);
                break;
        }
        list.refresh();
        ++listReadings;
    }

    void follow(Query& list, const Query::ChangeNote& note) {
        ++(list.applyChange(note) ? listInPlace : listReadings);
    }

    const int number_;
    const team::TeamSettings settings_;
    const QByteArray password_;
    Together& together_;
    const Clock::duration duration_;
    std::mt19937 random_;
    int savings_ = 0;
    std::map<qint64, qint64> hot_;  // key: the version last read
    std::map<qint64, qint64> own_;
};

template <typename T>
T percentile(const std::vector<T>& sorted, double p) {
    if (sorted.empty()) return T();
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * p))];
}

}  // namespace

class TestTeamLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TeamTestServer> server_;

private slots:
    void initTestCase() { server_ = std::make_unique<TeamTestServer>(); }
    void cleanupTestCase() { server_.reset(); }

    void tenColleaguesAtOnceLoseNothing() {
        TEAM_SERVER_REQUIRED(server_);
        const TeamTestDatabase db = server_->createDatabase();
        TeamConnection administrator = server_->administratorOf(db);
        TeamSchema(administrator).prepare();

        // The hundred records everybody works on.
        Writes seeded;
        std::vector<qint64> hot;
        {
            TeamConnection member = server_->memberOf(db);
            TeamCustomers customers(member);
            for (int i = 0; i < kHotRecords; ++i) {
                const TeamCustomer added = customers.add(shop(0, i));
                hot.push_back(added.key);
                seeded.last[added.key] = {added.rowVersion, added.fields};
            }
        }

        const int seconds = loadSeconds();
        Together together;
        std::vector<std::unique_ptr<Colleague>> colleagues;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 1; i <= kColleagues; ++i) {
            colleagues.push_back(std::make_unique<Colleague>(
                i, server_->settings(db.name, db.member), db.memberPassword, hot, together,
                std::chrono::seconds(seconds)));
            threads.emplace_back(QThread::create([c = colleagues.back().get()] { c->run(); }));
            threads.back()->start();
        }
        together.stopped.wait();
        administrator.exec(QStringLiteral("SELECT pg_notify($1, $2)"), {kChannel, kAllDone});
        for (const auto& thread : threads) thread->wait();
        for (const auto& c : colleagues) QVERIFY2(c->failure.isEmpty(), qPrintable(c->failure));

        // The figures.
        std::array<Tally, kKinds> hotTotal, ownTotal;
        int attempted = 0, accepted = 0, listReadings = 0, listInPlace = 0;
        for (const auto& c : colleagues) {
            listReadings += c->listReadings;
            listInPlace += c->listInPlace;
            for (int k = 0; k < kKinds; ++k) {
                for (auto [total, tally] : {std::pair{&hotTotal[k], &c->hotTally[k]},
                                            std::pair{&ownTotal[k], &c->ownTally[k]}}) {
                    total->attempted += tally->attempted;
                    attempted += tally->attempted;
                    total->accepted += tally->accepted;
                    total->changed += tally->changed;
                    total->gone += tally->gone;
                    accepted += tally->accepted;
                }
            }
        }
        qInfo("%d colleagues for %d s: %.1f changes attempted and %.1f accepted a second",
              kColleagues, seconds, double(attempted) / seconds, double(accepted) / seconds);
        qInfo("the lists were read again %d times and followed their own change in place %d times",
              listReadings, listInPlace);
        for (int k = 0; k < kKinds; ++k) {
            for (auto [where, t] :
                 {std::pair{"hot records", &hotTotal[k]}, std::pair{"own records", &ownTotal[k]}}) {
                if (t->attempted == 0) continue;
                qInfo("%-6s on %s: %d attempted, %d accepted, refused %d (changed) + %d (gone)",
                      kKindNames[k], where, t->attempted, t->accepted, t->changed, t->gone);
            }
        }

        // How soon the others heard of a change. Payloads say only what kind
        // of statement it was, so a change is matched by time and sender:
        // for each accepted change of colleague A and each other colleague B,
        // the notice is the first one B received from A's server process at
        // or after A's statement started (A's changes are a pace apart, and
        // each process's notices come in commit order). The delay is counted
        // from when A's statement came back, the nearest A knows of its
        // commit; a notice can beat that answer by a hair, counted as 0. The
        // delay from the statement's start is printed too: the commit lies
        // between the two.
        std::vector<double> delays, sinceStart;
        int unheard = 0;
        size_t notices = 0;
        for (const auto& c : colleagues)
            for (const auto& [pid, times] : c->heard) notices += times.size();
        for (const auto& a : colleagues) {
            for (const auto& b : colleagues) {
                if (a == b) continue;
                const std::vector<Clock::time_point>& received = b->heard[a->writerPid];
                for (const Commit& commit : a->commits) {
                    const auto notice =
                        std::lower_bound(received.begin(), received.end(), commit.started);
                    if (notice == received.end()) {
                        ++unheard;
                        continue;
                    }
                    const auto ms = [](Clock::duration d) {
                        return std::chrono::duration<double, std::milli>(d).count();
                    };
                    delays.push_back(std::max(0.0, ms(*notice - commit.returned)));
                    sinceStart.push_back(ms(*notice - commit.started));
                }
            }
        }
        for (auto [what, figures] : {std::pair{"after the commit", &delays},
                                     std::pair{"after the statement started", &sinceStart}}) {
            std::sort(figures->begin(), figures->end());
            qInfo("notice delay %s, %zu deliveries: p50 %.2f ms, p99 %.2f ms, max %.2f ms", what,
                  figures->size(), percentile(*figures, 0.5), percentile(*figures, 0.99),
                  figures->empty() ? 0.0 : figures->back());
        }
        qInfo("notices received from colleagues: %zu, for %zu deliveries of accepted changes",
              notices, delays.size());
        QCOMPARE(unheard, 0);

        // The colleagues' records are theirs alone: nothing may refuse them.
        for (int k = 0; k < kKinds; ++k) QCOMPARE(ownTotal[k].changed + ownTotal[k].gone, 0);

        // What the server holds now, read by another connection.
        std::map<qint64, TeamCustomer> table;
        const TeamResult rows = administrator.exec(
            QStringLiteral("SELECT %1 FROM corvane.MyTable").arg(customerSelectList()));
        for (int row = 0; row < rows.rowCount(); ++row) {
            const TeamCustomer c = customerFromRow(rows, row);
            table[c.key] = c;
        }
        std::map<qint64, QStringList> bin;
        const TeamResult binned =
            administrator.exec(QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable_RecycleBin")
                                   .arg(customerFieldNames().join(QStringLiteral(", "))));
        for (int row = 0; row < binned.rowCount(); ++row) {
            QStringList fields;
            for (int f = 1; f < binned.columnCount(); ++f) fields << binned.text(row, f);
            bin[binned.text(row, 0).toLongLong()] = fields;
        }

        // Every accepted write is there: per record, the highest version
        // anybody wrote is the table's, with its fields, unless the record
        // was moved into the bin from exactly that version.
        std::vector<const Writes*> everybody{&seeded};
        for (const auto& c : colleagues) everybody.push_back(&c->writes);
        std::map<qint64, std::vector<const Written*>> written;
        std::map<qint64, std::vector<qint64>> deletions;
        for (const Writes* w : everybody) {
            for (const auto& [key, last] : w->last) written[key].push_back(&last);
            for (const auto& [key, version] : w->binned) deletions[key].push_back(version);
        }
        QStringList lost;
        for (const auto& [key, writes] : written) {
            std::set<qint64> versions;
            const Written* latest = nullptr;
            for (const Written* w : writes) {
                if (!versions.insert(w->rowVersion).second)
                    lost << QStringLiteral("序号 %1：第%2版被接受了两次")
                                .arg(key)
                                .arg(w->rowVersion);
                if (!latest || w->rowVersion > latest->rowVersion) latest = w;
            }
            const auto deleted = deletions.find(key);
            const auto stored = table.find(key);
            if (deleted != deletions.end()) {
                if (deleted->second != std::vector<qint64>{latest->rowVersion})
                    lost << QStringLiteral("序号 %1：删除的不是最后保存的第%2版")
                                .arg(key)
                                .arg(latest->rowVersion);
                if (stored != table.end())
                    lost << QStringLiteral("序号 %1：已删除却仍在客户表中").arg(key);
                if (bin.count(key) == 0 || bin[key] != latest->fields)
                    lost << QStringLiteral("序号 %1：回收站里没有最后保存的内容").arg(key);
            } else if (stored == table.end()) {
                lost << QStringLiteral("序号 %1：记录不见了").arg(key);
            } else if (stored->second.rowVersion != latest->rowVersion ||
                       stored->second.fields != latest->fields) {
                lost << QStringLiteral("序号 %1：表中是第%2版，最后接受的是第%3版")
                            .arg(key)
                            .arg(stored->second.rowVersion)
                            .arg(latest->rowVersion);
            }
        }
        for (const auto& [key, c] : table)
            if (written.count(key) == 0) lost << QStringLiteral("序号 %1：没人添加过").arg(key);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.mid(0, 10).join(u'\n')));

        // Every colleague's list shows the table, newest first.
        QList<qint64> expected;
        const TeamResult keys = administrator.exec(
            QStringLiteral("SELECT 序号 FROM corvane.MyTable ORDER BY 序号 DESC"));
        for (int row = 0; row < keys.rowCount(); ++row) expected << keys.text(row, 0).toLongLong();
        int listsEqual = 0;
        for (const auto& c : colleagues) listsEqual += c->listedAtEnd == expected ? 1 : 0;
        qInfo("lists equal to the table (%lld records): %d of %d", qint64(expected.size()),
              listsEqual, kColleagues);
        for (const auto& c : colleagues) QCOMPARE(c->listedAtEnd, expected);
    }
};

QTEST_GUILESS_MAIN(TestTeamLoad)
#include "test_team_load.moc"
