#include "TeamFilter.h"

#include <QVariantList>
#include <algorithm>

#include "SearchTerms.h"
#include "TeamConnection.h"
#include "TeamKeys.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

using search::WordPlan;

// One alternative's full-text query (our own ASCII terms, a phrase in
// quotes, OR between, a trailing * for a prefix) in the server's tsquery
// syntax: a phrase's terms at neighbouring positions, a prefix as :*.
QByteArray tsqueryOf(const QByteArray& match) {
    QByteArray out;
    bool inPhrase = false;
    bool needsOperator = false;
    for (QByteArray token : match.split(' ')) {
        if (token.isEmpty()) continue;
        if (!inPhrase && token == "OR") {
            out += " | ";
            needsOperator = false;
            continue;
        }
        const bool opens = token.startsWith('"');
        if (opens) token.remove(0, 1);
        const bool closes = token.endsWith('"');
        if (closes) token.chop(1);
        if (needsOperator) out += inPhrase ? " <-> " : " & ";
        if (opens) {
            out += '(';
            inPhrase = true;
        }
        const bool prefix = token.endsWith('*');
        if (prefix) token.chop(1);
        out += '\'' + token + '\'';
        if (prefix) out += ":*";
        if (closes) {
            out += ')';
            inPhrase = false;
        }
        needsOperator = true;
    }
    return out;
}

// A word as one clause: found by any of its alternatives (or only by the
// exact ones); empty when there is none.
QByteArray wordClause(const WordPlan& plan, bool exactOnly) {
    QByteArray clause;
    for (const auto& alternative : plan.alternatives) {
        if (exactOnly && !alternative.exact) continue;
        if (!clause.isEmpty()) clause += " | ";
        clause += '(' + tsqueryOf(alternative.match) + ')';
    }
    return clause.isEmpty() ? clause : '(' + clause + ')';
}

bool allExact(const WordPlan& plan) {
    return std::all_of(plan.alternatives.begin(), plan.alternatives.end(),
                       [](const auto& alternative) { return alternative.exact; });
}

QString searchedList() { return search::searchedColumns().join(QStringLiteral(", ")); }

search::RecordTexts recordOf(const TeamResult& rows, int row) {
    QStringList fields;
    for (int field = 0; field < search::kSearchedFieldCount; ++field)
        fields << keptText(rows.text(row, field + 1));
    return search::prepareRecord(fields);
}

// The rows of a result (序号 and the searched texts) whose texts hold the
// words at `words`.
void keepChecked(const TeamResult& rows, const std::vector<WordPlan>& plans,
                 const std::vector<size_t>& words, std::vector<qint64>& out) {
    for (int row = 0; row < rows.rowCount(); ++row) {
        const search::RecordTexts record = recordOf(rows, row);
        const bool all = std::all_of(words.begin(), words.end(), [&](size_t w) {
            return search::matchesWord(record, plans[w].word);
        });
        if (all) out.push_back(rows.text(row, 0).toLongLong());
    }
}

std::vector<qint64> matching(TeamConnection& c, const std::vector<WordPlan>& plans) {
    std::vector<qint64> keys;
    std::vector<size_t> everyWord(plans.size());
    for (size_t w = 0; w < plans.size(); ++w) everyWord[w] = w;

    // Candidates from the index; for each word that some candidate may match
    // only inexactly, whether an exact alternative finds it.
    QByteArray all;
    for (const WordPlan& plan : plans) {
        if (!all.isEmpty()) all += " & ";
        all += wordClause(plan, false);
    }
    QVariantList values{all};
    QString checks;
    std::vector<size_t> inexactWords;
    for (size_t w = 0; w < plans.size(); ++w) {
        if (allExact(plans[w])) continue;
        inexactWords.push_back(w);
        const QByteArray exact = wordClause(plans[w], true);
        if (exact.isEmpty()) {
            checks += QStringLiteral(", false");
        } else {
            values << exact;
            checks += QStringLiteral(", 检索词 @@ $%1::tsquery").arg(values.size());
        }
    }
    const TeamResult found =
        c.exec(QStringLiteral("SELECT 序号%1 FROM corvane.MyTable WHERE 检索词 @@ $1::tsquery")
                   .arg(checks),
               values);
    std::vector<qint64> toCheck;
    for (int row = 0; row < found.rowCount(); ++row) {
        const qint64 key = found.text(row, 0).toLongLong();
        bool exact = true;
        for (size_t i = 0; i < inexactWords.size(); ++i)
            exact = exact && found.text(row, int(i) + 1) == QStringLiteral("t");
        (exact ? keys : toCheck).push_back(key);
    }
    if (!toCheck.empty()) {
        const TeamResult rows = c.exec(QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable WHERE "
                                                      "序号 = ANY($1::bigint[])")
                                           .arg(searchedList()),
                                       {keyArray(toCheck)});
        keepChecked(rows, plans, inexactWords, keys);
    }

    // Records the index does not know are read and checked whole.
    const TeamResult unindexed =
        c.exec(QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable WHERE 检索词 IS NULL")
                   .arg(searchedList()));
    keepChecked(unindexed, plans, everyWord, keys);

    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace

std::vector<qint64> teamMatchingKeys(TeamConnection& connection, const QString& filterText) {
    const std::vector<WordPlan> plans = search::planFilter(filterText);
    if (plans.empty()) return {};
    if (connection.inTransaction()) return matching(connection, plans);
    // The statements see one snapshot: a colleague's write in between cannot
    // make a record count twice or not at all.
    TeamTransaction transaction(connection);
    connection.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    std::vector<qint64> keys = matching(connection, plans);
    transaction.commit();
    return keys;
}

}  // namespace corvane::team
