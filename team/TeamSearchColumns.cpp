#include "TeamSearchColumns.h"

#include <QHash>
#include <QMutexLocker>

#include "ChineseCollator.h"
#include "SearchTerms.h"
#include "TeamCustomer.h"
#include "TextRules.h"

namespace corvane::team {

namespace {

// The server keeps positions up to 16383 and at most 256 of them per word;
// beyond that a phrase could match wrongly, so such a record goes unindexed.
constexpr int kMaxPosition = 16383;
constexpr int kMaxPositionsPerTerm = 256;
// Far below the server's limit for one tsvector (1 MiB).
constexpr qsizetype kMaxLiteralBytes = 256 * 1024;

QByteArray hexLiteral(const QByteArray& bytes) { return "\\x" + bytes.toHex(); }

// The texts the filter searches, in its order, as the file would hold them.
QStringList searchedTexts(const QStringList& fields) {
    const QStringList& names = customerFieldNames();
    QStringList texts;
    for (const QString& column : search::searchedColumns()) {
        const qsizetype at = names.indexOf(column);
        texts << keptText(at >= 0 && at < fields.size() ? fields.at(at) : QString());
    }
    return texts;
}

QVariant termsLiteral(const QStringList& fields) {
    const QByteArray terms = search::indexTerms(searchedTexts(fields));
    QByteArray literal;
    literal.reserve(terms.size() * 2);
    QHash<QByteArray, int> uses;
    int position = 0;
    for (const QByteArray& term : terms.split(' ')) {
        if (term.isEmpty()) continue;
        if (!literal.isEmpty()) literal += ' ';
        literal += term;
        // Pairs and last characters stand at their places, for phrases.
        if (term.startsWith('b') || term.startsWith('e')) {
            if (++position > kMaxPosition || ++uses[term] > kMaxPositionsPerTerm) return QVariant();
            literal += ':' + QByteArray::number(position);
        }
    }
    if (literal.size() > kMaxLiteralBytes) return QVariant();
    return literal;
}

}  // namespace

const QStringList& searchColumnNames() {
    static const QStringList names = {QStringLiteral("检索词"), QStringLiteral("客户名称排序"),
                                      QStringLiteral("联系人排序")};
    return names;
}

QString keptText(const QString& text) { return trimTrailingControl(text); }

QByteArray sortKeyOf(const QString& text) {
    ChineseCollator& collator = ChineseCollator::instance();
    QMutexLocker lock(&collator.mutex);
    const std::string key = collator.sortKey(keptText(text));
    return QByteArray(key.data(), qsizetype(key.size()));
}

TeamSearchValues searchValuesOf(const QStringList& fields) {
    const auto field = [&](qsizetype at) { return at < fields.size() ? fields.at(at) : QString(); };
    TeamSearchValues values;
    values.terms = termsLiteral(fields);
    values.nameSortKey = hexLiteral(sortKeyOf(field(0)));
    values.contactSortKey = hexLiteral(sortKeyOf(field(1)));
    return values;
}

}  // namespace corvane::team
