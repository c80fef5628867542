#include "SearchIndex.h"

#include <sqlite3.h>

#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

#include "Connection.h"
#include "Error.h"
#include "IndexSchema.h"
#include "SearchTerms.h"
#include "SplitWork.h"
#include "StoreTransaction.h"
#include "TextRules.h"

namespace corvane::search {

namespace {

// What one connection's functions need to know: who follows a build or a
// catch-up.
struct FunctionState {
    sqlite3* db = nullptr;
    const BuildProgress* progress = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled = false;
};

QMutex statesMutex;
QHash<sqlite3*, FunctionState*> states;

FunctionState* stateOf(Connection& connection) {
    sqlite3* db = connection.handle();
    QMutexLocker lock(&statesMutex);
    return states.value(db, nullptr);
}

void destroyState(void* data) {
    auto* state = static_cast<FunctionState*>(data);
    {
        QMutexLocker lock(&statesMutex);
        if (states.value(state->db) == state) states.remove(state->db);
    }
    delete state;
}

QString argText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) return QString();
    return trimTrailingControl(QString::fromUtf8(text, sqlite3_value_bytes(value)));
}

// Levels the segments of a build are raised by (see finishBuild).
constexpr int kBuiltLevelRaise = 12;
// The full-text table merges the segments of a level into one of the next
// level when the level holds this many. A build moves its merged segments out
// of the way before that would merge them again (hundreds of megabytes at a
// million records, in one long step) and merges them in small steps at the
// end.
constexpr int kMergeCount = 16;
// Above every level the raise at the end can give (older segments stay
// higher), and the level they are merged into above that.
constexpr int kParkedLevel = 2 * kBuiltLevelRaise;
// Blocks of merge work per step: a tenth of a second or so.
constexpr int kMergeBlocksPerStep = 500;
// Records per step of a build in one transaction (and per progress report).
constexpr qint64 kRecordsPerStep = 4096;

// Reports a build's progress every this many records.
constexpr qint64 kProgressStep = 4096;

void termsFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* state = static_cast<FunctionState*>(sqlite3_user_data(context));
    if (state->progress) {
        if (++state->done % kProgressStep == 0 && *state->progress &&
            !(*state->progress)(state->done, state->total)) {
            state->cancelled = true;
            sqlite3_result_error(context, "cancelled", -1);
            return;
        }
    }
    QStringList fields;
    fields.reserve(argc);
    for (int i = 0; i < argc; ++i) fields << argText(argv[i]);
    const QByteArray terms = indexTerms(fields);
    sqlite3_result_text(context, terms.constData(), static_cast<int>(terms.size()),
                        SQLITE_TRANSIENT);
}

// Called by the triggers of an index made before they were plain SQL, until
// the log-in replaces them: never paused.
void pausedFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_int(context, 0);
}

// Runs `work` inside a savepoint: released when it returns true, rolled back
// when it returns false or throws.
bool inSavepoint(Connection& c, const QString& name, const std::function<bool()>& work) {
    StoreSavepoint savepoint(c, name);
    const bool kept = work();
    if (kept)
        savepoint.commit();
    else
        savepoint.rollback();
    return kept;
}

// Sorted sets of keys.
using Keys = std::vector<qint64>;

Keys unite(const Keys& a, const Keys& b) {
    Keys out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Keys intersect(const Keys& a, const Keys& b) {
    Keys out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Keys subtract(const Keys& a, const Keys& b) {
    Keys out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Keys fullTextKeys(Connection& c, const QByteArray& match) {
    Keys keys;
    Statement statement(c, QStringLiteral("SELECT docid FROM search_index WHERE search_index "
                                          "MATCH ?"));
    statement.bindTexts({QString::fromLatin1(match)});
    while (statement.step()) keys.push_back(statement.int64(0));
    // The engine lists them by docid already; sorting costs nothing then.
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    return keys;
}

// One word as a clause of a full-text query: found by any of its
// alternatives (or only by the exact ones). Spaced parentheses group it
// whichever query syntax the engine was built with: the standard one (where
// OR binds tighter than the implied AND) takes them for nothing.
QByteArray wordClause(const WordPlan& plan, bool exactOnly) {
    QByteArray clause;
    for (const auto& alternative : plan.alternatives) {
        if (exactOnly && !alternative.exact) continue;
        if (!clause.isEmpty()) clause += " OR ";
        clause += alternative.match;
    }
    return clause.isEmpty() ? clause : "( " + clause + " )";
}

// Words per full-text query: keeps each query's tree shallow, which builds of
// the engine with a smaller depth limit than ours also accept.
constexpr size_t kClausesPerQuery = 8;

// The records found by every clause. The clauses go to the engine together,
// which walks their lists side by side: a common word costs a pass over its
// list there, not a row handed out for each of its records.
Keys keysOfAll(Connection& c, const std::vector<QByteArray>& clauses) {
    std::optional<Keys> result;
    for (size_t first = 0; first < clauses.size(); first += kClausesPerQuery) {
        QByteArray match;
        for (size_t i = first; i < std::min(clauses.size(), first + kClausesPerQuery); ++i) {
            if (!match.isEmpty()) match += ' ';
            match += clauses[i];
        }
        Keys found = fullTextKeys(c, match);
        result = result ? intersect(*result, found) : std::move(found);
        if (result->empty()) break;
    }
    return result.value_or(Keys());
}

QString recordColumns() { return searchedColumns().join(u','); }

// Reads the records of the candidates once each and keeps those whose texts
// pass `accept`.
class RecordReader {
public:
    explicit RecordReader(Connection& c)
        : statement_(
              c, QStringLiteral("SELECT %1 FROM MyTable WHERE 序号 = ?").arg(recordColumns())) {}

    const RecordTexts* find(qint64 key) {
        const auto cached = cache_.constFind(key);
        if (cached != cache_.constEnd()) return cached->has_value() ? &**cached : nullptr;
        statement_.reset();
        statement_.bindInt64(1, key);
        std::optional<RecordTexts> record;
        if (statement_.step()) {
            QStringList fields;
            for (int i = 0; i < kSearchedFieldCount; ++i) fields << statement_.text(i);
            record = prepareRecord(fields);
        }
        statement_.reset();
        auto it = cache_.insert(key, std::move(record));
        return it->has_value() ? &**it : nullptr;
    }

private:
    Statement statement_;
    QHash<qint64, std::optional<RecordTexts>> cache_;
};

bool allExact(const WordPlan& plan) {
    return std::all_of(plan.alternatives.begin(), plan.alternatives.end(),
                       [](const auto& alternative) { return alternative.exact; });
}

// The records that some alternative of every word finds; a word with inexact
// alternatives then keeps those that an exact one finds too, or whose texts
// hold it.
Keys matchingByIndex(Connection& c, const std::vector<WordPlan>& plans) {
    std::vector<QByteArray> clauses;
    for (const WordPlan& plan : plans) clauses.push_back(wordClause(plan, false));
    Keys result = keysOfAll(c, clauses);
    RecordReader reader(c);
    for (size_t w = 0; w < plans.size() && !result.empty(); ++w) {
        const WordPlan& plan = plans[w];
        if (allExact(plan)) continue;
        Keys exact;
        if (const QByteArray exactClause = wordClause(plan, true); !exactClause.isEmpty()) {
            std::vector<QByteArray> narrowed = clauses;
            narrowed[w] = exactClause;
            exact = keysOfAll(c, narrowed);
        }
        Keys kept;
        for (const qint64 key : result) {
            if (std::binary_search(exact.begin(), exact.end(), key)) {
                kept.push_back(key);
                continue;
            }
            const RecordTexts* record = reader.find(key);
            if (record && matchesWord(*record, plan.word)) kept.push_back(key);
        }
        result = std::move(kept);
    }
    return result;
}

// Without an index: every record is read and checked.
Keys matchingByReading(Connection& c, const std::vector<WordPlan>& plans) {
    Keys keys;
    Statement statement(c, QStringLiteral("SELECT 序号, %1 FROM MyTable").arg(recordColumns()));
    while (statement.step()) {
        QStringList fields;
        for (int i = 1; i <= kSearchedFieldCount; ++i) fields << statement.text(i);
        const RecordTexts record = prepareRecord(fields);
        const bool all = std::all_of(plans.begin(), plans.end(), [&](const WordPlan& plan) {
            return matchesWord(record, plan.word);
        });
        if (all) keys.push_back(statement.int64(0));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The index's objects present in the file, by name.
class IndexObjects {
public:
    explicit IndexObjects(Connection& c) {
        Statement names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE name GLOB "
                                          "'search_index*'"));
        while (names.step()) present_.insert(names.text(0));
    }
    bool has(const QString& name) const { return present_.contains(name); }
    bool hasAll(const QStringList& names) const {
        return std::all_of(names.begin(), names.end(), [this](const QString& n) { return has(n); });
    }

private:
    QSet<QString> present_;
};

bool currentRule(Connection& c) {
    return c.execSQLScalar(QStringLiteral("SELECT max(version) FROM search_index_version")) ==
           QString::number(schema::kRuleVersion);
}

IndexState stateFrom(Connection& c, const IndexObjects& objects) {
    if (!objects.has(QStringLiteral("search_index"))) return IndexState::Missing;
    if (!objects.has(QStringLiteral("search_index_version"))) return IndexState::Outdated;
    // Without every trigger, its notes and its source the index silently
    // misses later changes: built again.
    if (!objects.hasAll(schema::triggerNames() +
                        QStringList{QStringLiteral("search_index_pending"),
                                    QStringLiteral("search_index_pause"),
                                    QStringLiteral("search_index_source")}))
        return IndexState::Outdated;
    if (!currentRule(c)) return IndexState::Outdated;
    return objects.has(schema::kBuildTable) ? IndexState::Building : IndexState::Current;
}

// An index whose triggers called the program's functions, complete and of
// the current rule: those triggers kept it in step, so only they are
// replaced.
bool olderFormInStep(Connection& c, const IndexObjects& objects) {
    return objects.has(QStringLiteral("search_index")) &&
           objects.has(QStringLiteral("search_index_version")) &&
           objects.has(QStringLiteral("search_index_source")) &&
           objects.hasAll(schema::olderTriggerNames()) &&
           !objects.has(QStringLiteral("search_index_pending")) && currentRule(c);
}

void upgradeOlderForm(Connection& c) {
    inSavepoint(c, QStringLiteral("search_index_upgrade"), [&] {
        for (const QString& sql : schema::upgradeStatements()) c.execSQL(sql);
        return true;
    });
}

// Runs `work` while the terms function reports to `progress` against
// `total`. Returns false when the user cancelled through it; the report is
// detached again however `work` ends.
bool withTermsProgress(FunctionState* state, qint64 total, const BuildProgress& progress,
                       const std::function<void()>& work) {
    state->total = total;
    state->done = 0;
    state->cancelled = false;
    state->progress = &progress;
    struct Detach {
        FunctionState* state;
        ~Detach() { state->progress = nullptr; }
    } detach{state};
    try {
        work();
    } catch (const StoreError&) {
        if (state->cancelled) return false;
        throw;
    }
    return true;
}

// Brings the index up to date with the noted records: their old terms out
// (read through the source, which shows the noted texts), their present
// terms in, the notes cleared. Returns false when cancelled.
bool takeInNoted(Connection& c, FunctionState* state, const BuildProgress& progress) {
    return inSavepoint(c, QStringLiteral("search_index_catch_up"), [&] {
        std::vector<qint64> known;
        {
            Statement select(c, QStringLiteral("SELECT 序号 FROM search_index_pending WHERE "
                                               "indexed"));
            while (select.step()) known.push_back(select.int64(0));
        }
        const qint64 total =
            static_cast<qint64>(known.size()) +
            c.execSQLScalar(QStringLiteral("SELECT count(*) FROM search_index_pending"))
                .value_or(QString())
                .toLongLong();
        const bool done = withTermsProgress(state, total, progress, [&] {
            Statement remove(c, QStringLiteral("DELETE FROM search_index WHERE docid = ?"));
            for (const qint64 key : known) {
                remove.bindInt64(1, key);
                remove.step();
                remove.reset();
            }
            c.execSQL(QStringLiteral("INSERT INTO search_index(docid, terms) SELECT 序号, %1 FROM "
                                     "MyTable WHERE 序号 IN (SELECT 序号 FROM "
                                     "search_index_pending)")
                          .arg(schema::termsCall(QString())));
        });
        if (!done) return false;
        c.execSQL(QStringLiteral("DELETE FROM search_index_pending"));
        return true;
    });
}

// Where a build in steps has got to.
struct BuildRow {
    std::optional<qint64> next;  // the first key not taken in; none: merging
    qint64 done = 0;
    qint64 total = 0;
};

std::optional<BuildRow> buildRow(Connection& c) {
    if (!c.hasTable(schema::kBuildTable)) return std::nullopt;
    Statement select(
        c, QStringLiteral("SELECT next_key, done, total FROM %1").arg(schema::kBuildTable));
    if (!select.step()) return std::nullopt;
    BuildRow row;
    if (!select.isNull(0)) row.next = select.int64(0);
    row.done = select.int64(1);
    row.total = select.int64(2);
    return row;
}

void startBuild(Connection& c) {
    for (const QString& sql : schema::dropStatements()) c.execSQL(sql);
    for (const QString& sql : schema::createStatements()) c.execSQL(sql);
    const qint64 total = c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                             .value_or(QString())
                             .toLongLong();
    for (const QString& sql : schema::buildStatements(total)) c.execSQL(sql);
}

// The terms of the records, worked out on every core: the larger part of a
// build.
std::vector<QByteArray> termsOf(const std::vector<QStringList>& records) {
    std::vector<QByteArray> terms(records.size());
    splitWork(records.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) terms[i] = indexTerms(records[i]);
    });
    return terms;
}

// Moves the merged segments of the build out of the way before the table
// would merge them again.
void parkMergedSegments(Connection& c) {
    const qint64 merged =
        c.execSQLScalar(QStringLiteral("SELECT count(*) FROM search_index_segdir WHERE level = 1"))
            .value_or(QString())
            .toLongLong();
    if (merged < kMergeCount - 1) return;
    // Their numbers follow those already parked: the later, the newer.
    const qint64 parked =
        c.execSQLScalar(QStringLiteral("SELECT ifnull(max(idx) + 1, 0) FROM search_index_segdir "
                                       "WHERE level = %1")
                            .arg(kParkedLevel))
            .value_or(QString())
            .toLongLong();
    c.execSQL(QStringLiteral("UPDATE search_index_segdir SET level = %1, idx = idx + %2 WHERE "
                             "level = 1")
                  .arg(kParkedLevel)
                  .arg(parked));
}

// Takes in the next records from `row.next` on: their present texts, their
// notes cleared. The last records in, the notes beyond them go too (records
// deleted before the build reached them) and the merging begins.
void takeInRecords(Connection& c, BuildRow& row, qint64 count) {
    std::vector<qint64> keys;
    std::vector<QStringList> records;
    {
        Statement select(c, QStringLiteral("SELECT 序号, %1 FROM MyTable WHERE 序号 >= ? ORDER "
                                           "BY 序号 LIMIT %2")
                                .arg(recordColumns())
                                .arg(count));
        select.bindInt64(1, *row.next);
        while (select.step()) {
            keys.push_back(select.int64(0));
            QStringList fields;
            fields.reserve(kSearchedFieldCount);
            for (int i = 1; i <= kSearchedFieldCount; ++i) fields << select.text(i);
            records.push_back(std::move(fields));
        }
    }
    const std::vector<QByteArray> terms = termsOf(records);
    {
        Statement insert(c, QStringLiteral("INSERT INTO search_index(docid, terms) VALUES(?, ?)"));
        for (size_t i = 0; i < keys.size(); ++i) {
            insert.bindInt64(1, keys[i]);
            sqlite3_bind_text(insert.raw(), 2, terms[i].constData(),
                              static_cast<int>(terms[i].size()), SQLITE_STATIC);
            insert.step();
            insert.reset();
        }
    }
    const bool last = static_cast<qint64>(keys.size()) < count ||
                      keys.back() == std::numeric_limits<qint64>::max();
    Statement clear(c, last ? QStringLiteral("DELETE FROM search_index_pending WHERE 序号 >= ?1")
                            : QStringLiteral("DELETE FROM search_index_pending WHERE 序号 >= ?1 "
                                             "AND 序号 <= ?2"));
    clear.bindInt64(1, *row.next);
    if (!last) clear.bindInt64(2, keys.back());
    clear.step();
    row.done += static_cast<qint64>(keys.size());
    if (last)
        row.next.reset();
    else
        row.next = keys.back() + 1;
    Statement update(
        c, QStringLiteral("UPDATE %1 SET next_key = ?, done = ?").arg(schema::kBuildTable));
    if (row.next) update.bindInt64(1, *row.next);
    update.bindInt64(2, row.done);
    update.step();
    parkMergedSegments(c);
}

// One step of merging the parked segments; false when there was nothing
// left to merge.
bool mergeStep(Connection& c) {
    const int before = c.totalChanges();
    c.execSQL(QStringLiteral("INSERT INTO search_index(search_index) VALUES('merge=%1,%2')")
                  .arg(kMergeBlocksPerStep)
                  .arg(kMergeCount));
    // The table's own way of telling: fewer than two changes, no work done.
    return c.totalChanges() - before >= 2;
}

// The full-text table merges its segments level by level, each level when it
// holds sixteen: left where the build put them, the big segments would be
// merged again by some later 添加, which would then take seconds. Raised high
// (order kept: older segments stay higher) they are only merged after
// billions of changes. The index is then in use.
void finishBuild(Connection& c) {
    c.execSQL(QStringLiteral("UPDATE search_index_segdir SET level = level + %1 WHERE level < %1")
                  .arg(kBuiltLevelRaise));
    c.execSQL(QStringLiteral("DROP TABLE ") + schema::kBuildTable);
}

// One step of a build: records, or merging, or the end.
BuildStep buildStep(Connection& c, qint64 records) {
    std::optional<BuildRow> row = buildRow(c);
    if (!row) return {0, 0, true};
    const BuildStep going{row->done, std::max(row->total, row->done + 1), false};
    if (row->next) {
        takeInRecords(c, *row, records);
        return {row->done, std::max(row->total, row->done + 1), false};
    }
    if (mergeStep(c)) return going;
    finishBuild(c);
    return {row->done, row->done, true};
}

// Up to this many noted records, a filter reads them rather than taking them
// into the index: a write (and its sync to disk) on every filter after a
// 添加 or 编辑 would cost more than reading a few records.
constexpr qint64 kNotedReadLimit = 1000;

// The noted keys, ascending, when there are at most `limit`.
std::optional<Keys> notedKeys(Connection& c, qint64 limit) {
    Keys keys;
    Statement select(c, QStringLiteral("SELECT 序号 FROM search_index_pending ORDER BY 序号 "
                                       "LIMIT %1")
                            .arg(limit + 1));
    while (select.step()) keys.push_back(select.int64(0));
    if (static_cast<qint64>(keys.size()) > limit) return std::nullopt;
    return keys;
}

// The index's answer for the records it holds right, and the noted records
// (changed since it last saw them) checked by reading them.
Keys matchingWithNoted(Connection& c, const std::vector<WordPlan>& plans, const Keys& noted) {
    Keys keys = subtract(matchingByIndex(c, plans), noted);
    if (noted.empty()) return keys;
    RecordReader reader(c);
    Keys found;
    for (const qint64 key : noted) {
        const RecordTexts* record = reader.find(key);
        if (record && std::all_of(plans.begin(), plans.end(), [&](const WordPlan& plan) {
                return matchesWord(*record, plan.word);
            }))
            found.push_back(key);
    }
    return unite(keys, found);
}

}  // namespace

int registerFunctions(sqlite3* db) {
    auto* state = new FunctionState;
    state->db = db;
    {
        QMutexLocker lock(&statesMutex);
        states.insert(db, state);
    }
    // The same record always gives the same terms: the engine may rely on it.
    const QByteArray terms = schema::kTermsFunction.toUtf8();
    int rc = sqlite3_create_function_v2(db, terms.constData(), kSearchedFieldCount,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC, state, termsFunction,
                                        nullptr, nullptr, destroyState);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "search_index_paused", 0, SQLITE_UTF8, nullptr,
                                        pausedFunction, nullptr, nullptr, nullptr);
    return rc;
}

IndexState indexState(Connection& connection) {
    return stateFrom(connection, IndexObjects(connection));
}

IndexState catchUp(Connection& connection, const BuildProgress& progress) {
    const IndexObjects objects(connection);
    if (olderFormInStep(connection, objects)) {
        upgradeOlderForm(connection);
        return IndexState::Current;  // nothing noted yet
    }
    const IndexState state = stateFrom(connection, objects);
    if (state != IndexState::Current) return state;
    if (!connection.execSQLScalar(QStringLiteral("SELECT 1 FROM search_index_pending LIMIT 1")))
        return state;
    FunctionState* functions = stateOf(connection);
    if (!functions) throw StoreError(QStringLiteral("search index: functions not registered"));
    return takeInNoted(connection, functions, progress) ? IndexState::Current
                                                        : IndexState::Outdated;
}

bool buildIndex(Connection& connection, const BuildProgress& progress) {
    return inSavepoint(connection, QStringLiteral("search_index_build_all"), [&] {
        startBuild(connection);
        qint64 reported = -1;
        for (;;) {
            const BuildStep step = buildStep(connection, kRecordsPerStep);
            // Merging steps report once: the records are what the user counts.
            if (progress && (step.done != reported || step.finished) &&
                !progress(step.done, step.total))
                return false;
            reported = step.done;
            if (step.finished) return true;
        }
    });
}

void beginBuild(Connection& connection) {
    StoreTransaction transaction(connection);
    startBuild(connection);
    transaction.commit();
}

BuildStep continueBuild(Connection& connection, qint64 records) {
    StoreTransaction transaction(connection);
    const BuildStep step = buildStep(connection, records);
    transaction.commit();
    return step;
}

void dropIndex(Connection& connection) {
    inSavepoint(connection, QStringLiteral("search_index_drop"), [&] {
        for (const QString& sql : schema::dropStatements()) connection.execSQL(sql);
        return true;
    });
}

void withIndexCleared(Connection& connection, const std::function<void()>& deleteEverything) {
    IndexObjects objects(connection);
    if (olderFormInStep(connection, objects)) {
        upgradeOlderForm(connection);
        objects = IndexObjects(connection);
    }
    // Still one transaction: the deletion may be several statements.
    inSavepoint(connection, QStringLiteral("search_index_clear"), [&] {
        const bool noting = objects.has(QStringLiteral("search_index_pause"));
        if (noting) connection.execSQL(QStringLiteral("UPDATE search_index_pause SET paused = 1"));
        deleteEverything();
        if (noting) connection.execSQL(QStringLiteral("UPDATE search_index_pause SET paused = 0"));
        if (objects.has(QStringLiteral("search_index_pending")))
            connection.execSQL(QStringLiteral("DELETE FROM search_index_pending"));
        // Empties the index and takes in whatever records are left.
        if (objects.has(QStringLiteral("search_index")) &&
            objects.has(QStringLiteral("search_index_source")))
            connection.execSQL(
                QStringLiteral("INSERT INTO search_index(search_index) "
                               "VALUES('rebuild')"));
        // That took in every record: a build under way has nothing left to do.
        if (objects.has(schema::kBuildTable))
            connection.execSQL(QStringLiteral("DROP TABLE ") + schema::kBuildTable);
        return true;
    });
}

std::vector<qint64> matchingKeys(Connection& connection, const QString& filterText) {
    const std::vector<WordPlan> plans = planFilter(filterText);
    if (plans.empty()) return {};
    IndexObjects objects(connection);
    if (olderFormInStep(connection, objects)) {
        upgradeOlderForm(connection);
        objects = IndexObjects(connection);
    }
    if (stateFrom(connection, objects) != IndexState::Current)
        return matchingByReading(connection, plans);
    std::optional<Keys> noted = notedKeys(connection, kNotedReadLimit);
    if (!noted) {
        if (catchUp(connection) != IndexState::Current) return matchingByReading(connection, plans);
        noted = Keys();
    }
    return matchingWithNoted(connection, plans, *noted);
}

std::vector<qint64> matchingKeysByReading(Connection& connection, const QString& filterText) {
    const std::vector<WordPlan> plans = planFilter(filterText);
    if (plans.empty()) return {};
    return matchingByReading(connection, plans);
}

}  // namespace corvane::search
