/*
 * Recognises customer list statements that can be run as a list of record keys and derives the
 * statements that count, page and test the same records. plan() cuts the statement into tokens and
 * accepts one narrow form; whatever does not fit comes back with byKeys false, to be run as given.
 * The WHERE text is copied unchanged into the derived statements, and the added markers come after
 * it, so the statement's own markers keep their positions.
 */
#include "KeyListing.h"

#include <QList>

#include "FollowUps.h"

namespace corvane {

namespace {

// The text is a view into the statement, which must outlive its tokens; start and end are offsets
// used to cut pieces out of it.
struct Token {
    enum Kind { Word, Quoted, Punct, Other };
    Kind kind;
    qsizetype start;
    qsizetype end;
    QStringView text;
};

// Everything from 0x80 up counts, as in SQLite's own names, so 序号 is one word.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// Splits a statement into words, quoted names or texts, and single punctuation
// characters. Returns false for anything we would rather not reason about
// (comments, an unterminated quote).
bool tokenize(const QString& sql, QList<Token>& tokens) {
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') return false;
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') return false;
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // Quoted parts are taken whole, so a word or "--" inside a text is not mistaken for
            // SQL: 'it''s' is one token of seven characters. Square brackets have no doubled form,
            // hence the exception below.
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            for (;;) {
                if (i >= n) return false;
                if (sql.at(i) == close) {
                    // A doubled quote stands for itself inside the quotes.
                    if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.append({Token::Quoted, start, i, QStringView(sql).mid(start, i - start)});
            continue;
        }
        if (isWordChar(c)) {
            while (i < n && isWordChar(sql.at(i))) ++i;
            tokens.append({Token::Word, start, i, QStringView(sql).mid(start, i - start)});
            continue;
        }
        ++i;
        tokens.append({Token::Punct, start, i, QStringView(sql).mid(start, 1)});
    }
    return true;
}

// A quoted "ORDER" is a name and not a keyword, so only bare words count.
bool isKeyword(const Token& t, QLatin1String word) {
    return t.kind == Token::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// Words after which the rows of "SELECT *" and of "SELECT 序号" could differ in
// number or order, or that we do not follow.
bool isUnsafeWord(const Token& t) {
    static const QLatin1String words[] = {
        QLatin1String("ORDER"),  QLatin1String("GROUP"),     QLatin1String("HAVING"),
        QLatin1String("LIMIT"),  QLatin1String("OFFSET"),    QLatin1String("UNION"),
        QLatin1String("EXCEPT"), QLatin1String("INTERSECT"), QLatin1String("WINDOW"),
    };
    for (const auto& w : words)
        if (isKeyword(t, w)) return true;
    return false;
}

}  // namespace

KeyListing KeyListing::plan(const QString& sql) {
    // 今日待跟进: its customers' keys in date order, read from the due table's
    // index alone, rather than a record read for each row of the join.
    if (sql == followups::kDueListing) {
        // The condition stays empty, so countSql(), headSql() and the others would cover the whole
        // table; they are not for a Listed plan.
        KeyListing due;
        due.byKeys = true;
        due.keySql = followups::kDueKeys;
        due.order = Order::Listed;
        return due;
    }
    KeyListing plain;
    QList<Token> t;
    if (!tokenize(sql, t)) return plain;
    if (t.size() < 4 || !isKeyword(t[0], QLatin1String("SELECT")) || t[1].text != u"*" ||
        !isKeyword(t[2], QLatin1String("FROM")) || !isKeyword(t[3], QLatin1String("MyTable")))
        return plain;

    // The tail: nothing, or WHERE ..., then at most one ORDER BY 序号 [ASC|DESC].
    qsizetype orderAt = t.size();
    // The first ORDER is taken even inside a subselect. There the closing parenthesis or further
    // words follow, so the check of the tail below turns the statement down.
    for (qsizetype i = 4; i < t.size(); ++i) {
        if (isKeyword(t[i], QLatin1String("ORDER"))) {
            orderAt = i;
            break;
        }
    }
    // Also turns down an alias or a semicolon after the table name.
    if (orderAt > 4 && !isKeyword(t[4], QLatin1String("WHERE"))) return plain;
    for (qsizetype i = 4; i < orderAt; ++i) {
        if (isUnsafeWord(t[i]) || t[i].text == u";") return plain;
    }

    KeyListing keys;
    keys.byKeys = true;
    if (orderAt < t.size()) {
        // Three tokens are ORDER BY 序号, four add a direction. Anything longer, such as a second
        // column or a LIMIT, is left to run as given.
        const qsizetype rest = t.size() - orderAt;
        if (rest < 3 || rest > 4 || !isKeyword(t[orderAt + 1], QLatin1String("BY")) ||
            t[orderAt + 2].kind != Token::Word || t[orderAt + 2].text != QStringView(kKeyColumn))
            return plain;
        if (rest == 4) {
            if (isKeyword(t[orderAt + 3], QLatin1String("DESC")))
                keys.order = Order::Descending;
            else if (!isKeyword(t[orderAt + 3], QLatin1String("ASC")))
                return plain;
        }
    }
    // "SELECT * FROM MyTable WHERE 类型=? ORDER BY 序号 DESC" gives the key statement "SELECT 序号 FROM
    // MyTable WHERE 类型=?", the condition "类型=?" and the order Descending. The key statement has no
    // ORDER BY; the order is only recorded.
    const qsizetype cut = orderAt < t.size() ? t[orderAt].start : sql.size();
    keys.keySql = QStringLiteral("SELECT ") + QString::fromUtf16(kKeyColumn) + u' ' +
                  QStringView(sql).mid(t[2].start, cut - t[2].start).trimmed().toString();
    if (orderAt > 4)
        keys.condition = QStringView(sql).mid(t[4].end, cut - t[4].end).trimmed().toString();
    return keys;
}

namespace {

// "WHERE (condition) AND extra", or what is left of it without one or both.
QString whereClause(const QString& condition, const QString& extra) {
    if (condition.isEmpty()) return extra.isEmpty() ? QString() : QStringLiteral(" WHERE ") + extra;
    // AND binds tighter than OR: without the parentheses, "a=1 OR b=2" with an added key test
    // would let every record with a=1 through, whatever its key.
    QString clause = QStringLiteral(" WHERE (") + condition + u')';
    if (!extra.isEmpty()) clause += QStringLiteral(" AND ") + extra;
    return clause;
}

}  // namespace

QString KeyListing::countSql() const {
    return QStringLiteral("SELECT count(*) FROM MyTable") + whereClause(condition, {});
}

QString KeyListing::headSql() const {
    const QString key = QString::fromUtf16(kKeyColumn);
    // The values go in with one arg() call, because chained calls would also replace a "%1" that
    // is part of the condition, as in LIKE '%1%'.
    return QStringLiteral("SELECT %1 FROM MyTable%2 ORDER BY %1 %3 LIMIT %4")
        .arg(key, whereClause(condition, {}),
             order == Order::Descending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
             QLatin1String(kLimit));
}

// Continues from a key and not from an offset, so records added or removed before that key do not
// shift the next page. The comparison is strict: going down after 40, the next key is 39 at most,
// and 40 is not repeated.
QString KeyListing::afterSql() const {
    const QString key = QString::fromUtf16(kKeyColumn);
    const bool down = order == Order::Descending;
    const QString after =
        key + (down ? QStringLiteral(" < ") : QStringLiteral(" > ")) + QLatin1String(kAfter);
    return QStringLiteral("SELECT %1 FROM MyTable%2 ORDER BY %1 %3 LIMIT %4")
        .arg(key, whereClause(condition, after),
             down ? QStringLiteral("DESC") : QStringLiteral("ASC"), QLatin1String(kLimit));
}

QString KeyListing::memberSql() const {
    const QString key = QString::fromUtf16(kKeyColumn);
    // The condition is tested together with the key, so a record that exists but does not satisfy
    // it gives no row.
    return QStringLiteral("SELECT 1 FROM MyTable") +
           whereClause(condition, key + QStringLiteral(" = ") + QLatin1String(kKey));
}

}  // namespace corvane
