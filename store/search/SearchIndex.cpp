#include "SearchIndex.h"

#include <sqlite3.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <optional>

#include "Connection.h"
#include "Error.h"
#include "SearchTerms.h"
#include "TextRules.h"

namespace corvane::search {

namespace {

// Raised when the rule that makes the terms changes: an index made by another
// rule is built again, since its triggers could not remove its old terms.
constexpr int kRuleVersion = 1;

const QString kTermsFunction = QStringLiteral("search_index_terms");

// The searched columns as arguments of the terms function, for a row prefix
// ("new.", "old." or none).
QString termsCall(const QString& prefix) {
    QStringList args;
    for (const QString& column : searchedColumns()) args << prefix + column;
    return kTermsFunction + u'(' + args.join(u',') + u')';
}

// Everything the index adds to the file. All names start with "search_index",
// which the database report leaves out as it leaves out the engine's own.
QStringList createStatements() {
    return {
        QStringLiteral("CREATE TABLE search_index_version(version integer)"),
        QStringLiteral("INSERT INTO search_index_version VALUES(%1)").arg(kRuleVersion),
        // The terms are worked out from the record whenever the full-text
        // table needs a record's old terms (to remove them): nothing is
        // stored twice.
        QStringLiteral("CREATE VIEW search_index_source AS SELECT 序号 AS rowid, %1 AS terms "
                       "FROM MyTable")
            .arg(termsCall(QString())),
        QStringLiteral("CREATE VIRTUAL TABLE search_index USING fts4(content=\"search_index_"
                       "source\", terms, matchinfo=fts3, tokenize=simple)"),
        // A record's old terms are removed before it changes or goes, while
        // the source still shows it; its new terms go in after.
        QStringLiteral("CREATE TRIGGER search_index_insert AFTER INSERT ON MyTable WHEN NOT "
                       "search_index_paused() BEGIN INSERT INTO search_index(docid, terms) "
                       "VALUES(new.序号, %1); END")
            .arg(termsCall(QStringLiteral("new."))),
        QStringLiteral("CREATE TRIGGER search_index_delete BEFORE DELETE ON MyTable WHEN NOT "
                       "search_index_paused() BEGIN DELETE FROM search_index WHERE docid = "
                       "old.序号; END"),
        QStringLiteral("CREATE TRIGGER search_index_update_before BEFORE UPDATE OF 序号, %1 ON "
                       "MyTable WHEN NOT search_index_paused() BEGIN DELETE FROM search_index "
                       "WHERE docid = old.序号; END")
            .arg(searchedColumns().join(u',')),
        QStringLiteral("CREATE TRIGGER search_index_update_after AFTER UPDATE OF 序号, %1 ON "
                       "MyTable WHEN NOT search_index_paused() BEGIN INSERT INTO "
                       "search_index(docid, terms) VALUES(new.序号, %2); END")
            .arg(searchedColumns().join(u','), termsCall(QStringLiteral("new."))),
    };
}

const QStringList kTriggerNames = {
    QStringLiteral("search_index_insert"),
    QStringLiteral("search_index_delete"),
    QStringLiteral("search_index_update_before"),
    QStringLiteral("search_index_update_after"),
};

const QStringList kDropStatements = {
    QStringLiteral("DROP TRIGGER IF EXISTS search_index_insert"),
    QStringLiteral("DROP TRIGGER IF EXISTS search_index_delete"),
    QStringLiteral("DROP TRIGGER IF EXISTS search_index_update_before"),
    QStringLiteral("DROP TRIGGER IF EXISTS search_index_update_after"),
    QStringLiteral("DROP TABLE IF EXISTS search_index"),
    QStringLiteral("DROP VIEW IF EXISTS search_index_source"),
    QStringLiteral("DROP TABLE IF EXISTS search_index_version"),
};

// What one connection's functions need to know: whether the upkeep is paused,
// and who follows a build.
struct FunctionState {
    sqlite3* db = nullptr;
    bool paused = false;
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

// Levels the segments of a build are raised by (see buildIndex).
constexpr int kBuiltLevelRaise = 12;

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

void pausedFunction(sqlite3_context* context, int, sqlite3_value**) {
    auto* state = static_cast<FunctionState*>(sqlite3_user_data(context));
    sqlite3_result_int(context, state->paused ? 1 : 0);
}

bool objectExists(Connection& c, const QString& type, const QString& name) {
    return c.execSQLScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ? "
                                          "AND name = ?"),
                           {type, name})
               .value_or(QString()) != QLatin1String("0");
}

// Runs `work` inside a savepoint: released when it returns, rolled back when it
// throws or returns false.
bool inSavepoint(Connection& c, const QString& name, const std::function<bool()>& work) {
    c.execSQL(QStringLiteral("SAVEPOINT ") + name);
    bool kept = false;
    try {
        kept = work();
    } catch (...) {
        // A full disk or an I/O error makes the engine roll back the whole
        // transaction itself, savepoint included: what stopped the work is
        // the failure to report, not a missing savepoint.
        if (!sqlite3_get_autocommit(c.handle())) {
            try {
                c.execSQL(QStringLiteral("ROLLBACK TO ") + name);
                c.execSQL(QStringLiteral("RELEASE ") + name);
            } catch (const Error&) {
            }
        }
        throw;
    }
    if (!kept) c.execSQL(QStringLiteral("ROLLBACK TO ") + name);
    c.execSQL(QStringLiteral("RELEASE ") + name);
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

Keys matchingByIndex(Connection& c, const std::vector<WordPlan>& plans) {
    std::optional<Keys> result;
    RecordReader reader(c);
    for (const WordPlan& plan : plans) {
        Keys exact;
        Keys inexact;
        for (const auto& alternative : plan.alternatives) {
            Keys found = fullTextKeys(c, alternative.match);
            if (result) found = intersect(*result, found);
            Keys& into = alternative.exact ? exact : inexact;
            into = unite(into, found);
        }
        Keys checked;
        for (const qint64 key : subtract(inexact, exact)) {
            const RecordTexts* record = reader.find(key);
            if (record && matchesWord(*record, plan.word)) checked.push_back(key);
        }
        result = unite(exact, checked);
        if (result->empty()) break;
    }
    return result.value_or(Keys());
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

}  // namespace

int registerFunctions(sqlite3* db) {
    auto* state = new FunctionState;
    state->db = db;
    {
        QMutexLocker lock(&statesMutex);
        states.insert(db, state);
    }
    // The same record always gives the same terms: the engine may rely on it.
    const QByteArray terms = kTermsFunction.toUtf8();
    int rc = sqlite3_create_function_v2(db, terms.constData(), kSearchedFieldCount,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC, state, termsFunction,
                                        nullptr, nullptr, destroyState);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "search_index_paused", 0, SQLITE_UTF8, state,
                                        pausedFunction, nullptr, nullptr, nullptr);
    return rc;
}

IndexState indexState(Connection& connection) {
    if (!objectExists(connection, QStringLiteral("table"), QStringLiteral("search_index")))
        return IndexState::Missing;
    if (!objectExists(connection, QStringLiteral("table"), QStringLiteral("search_index_version")))
        return IndexState::Outdated;
    // Without every trigger and its source the index silently misses later
    // changes: built again.
    for (const QString& trigger : kTriggerNames) {
        if (!objectExists(connection, QStringLiteral("trigger"), trigger))
            return IndexState::Outdated;
    }
    if (!objectExists(connection, QStringLiteral("view"), QStringLiteral("search_index_source")))
        return IndexState::Outdated;
    const auto version =
        connection.execSQLScalar(QStringLiteral("SELECT max(version) FROM search_index_version"));
    return version == QString::number(kRuleVersion) ? IndexState::Current : IndexState::Outdated;
}

bool buildIndex(Connection& connection, const BuildProgress& progress) {
    FunctionState* state = stateOf(connection);
    if (!state) throw StoreError(QStringLiteral("search index: functions not registered"));
    return inSavepoint(connection, QStringLiteral("search_index_build"), [&] {
        for (const QString& sql : kDropStatements) connection.execSQL(sql);
        for (const QString& sql : createStatements()) connection.execSQL(sql);
        state->total = connection.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                           .value_or(QString())
                           .toLongLong();
        state->done = 0;
        state->cancelled = false;
        state->progress = &progress;
        try {
            connection.execSQL(QStringLiteral("INSERT INTO search_index(docid, terms) SELECT "
                                              "序号, %1 FROM MyTable")
                                   .arg(termsCall(QString())));
        } catch (const StoreError&) {
            state->progress = nullptr;
            if (state->cancelled) return false;
            throw;
        }
        state->progress = nullptr;
        // The full-text table merges its segments level by level, each level
        // when it holds sixteen: left where the build put them, the big
        // segments would be merged again by some later 添加, which would then
        // take seconds. Raised high (order kept: older segments stay higher)
        // they are only merged after billions of changes.
        connection.execSQL(QStringLiteral("UPDATE search_index_segdir SET level = level + %1")
                               .arg(kBuiltLevelRaise));
        if (progress && !progress(state->total, state->total)) return false;
        return true;
    });
}

void dropIndex(Connection& connection) {
    inSavepoint(connection, QStringLiteral("search_index_drop"), [&] {
        for (const QString& sql : kDropStatements) connection.execSQL(sql);
        return true;
    });
}

void withIndexCleared(Connection& connection, const std::function<void()>& deleteEverything) {
    FunctionState* state = stateOf(connection);
    if (!state || indexState(connection) == IndexState::Missing) {
        // Still one transaction: the deletion may be several statements.
        inSavepoint(connection, QStringLiteral("search_index_clear"), [&] {
            deleteEverything();
            return true;
        });
        return;
    }
    inSavepoint(connection, QStringLiteral("search_index_clear"), [&] {
        state->paused = true;
        try {
            deleteEverything();
        } catch (...) {
            state->paused = false;
            throw;
        }
        state->paused = false;
        // Empties the index and takes in whatever records are left.
        connection.execSQL(
            QStringLiteral("INSERT INTO search_index(search_index) "
                           "VALUES('rebuild')"));
        return true;
    });
}

std::vector<qint64> matchingKeys(Connection& connection, const QString& filterText) {
    const std::vector<WordPlan> plans = planFilter(filterText);
    if (plans.empty()) return {};
    if (indexState(connection) == IndexState::Current) return matchingByIndex(connection, plans);
    return matchingByReading(connection, plans);
}

std::vector<qint64> matchingKeysByReading(Connection& connection, const QString& filterText) {
    const std::vector<WordPlan> plans = planFilter(filterText);
    if (plans.empty()) return {};
    return matchingByReading(connection, plans);
}

}  // namespace corvane::search
