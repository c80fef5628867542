#include "SearchTerms.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "Pinyin.h"

namespace corvane::search {

namespace {

// Terms: "b" + two characters (a pair), "e" + one character (the last of a
// text), each character as four hex digits of its UTF-16 unit; "i" + initials
// and "p" + syllables of a run of Chinese characters, from one character on,
// cut to a length that keeps the number of distinct terms small.
constexpr int kInitialsCut = 6;
constexpr int kSyllablesCut = 10;
// A longer word is looked up by its first pairs, then checked.
constexpr int kMaxPairsPerQuery = 32;

void appendHex(QByteArray& out, char16_t unit) {
    static const char digits[] = "0123456789abcdef";
    out += digits[(unit >> 12) & 15];
    out += digits[(unit >> 8) & 15];
    out += digits[(unit >> 4) & 15];
    out += digits[unit & 15];
}

QByteArray pairTerm(char16_t a, char16_t b) {
    QByteArray t("b");
    appendHex(t, a);
    appendHex(t, b);
    return t;
}

QByteArray lastTerm(char16_t a) {
    QByteArray t("e");
    appendHex(t, a);
    return t;
}

// A run of Chinese characters of a name: the readings of each character.
using Run = std::vector<std::vector<QByteArray>>;

std::vector<Run> readingRuns(const QString& folded) {
    std::vector<Run> runs;
    Run run;
    for (const char32_t ch : folded.toUcs4()) {
        std::vector<QByteArray> r = pinyin::readings(ch);
        if (r.empty()) {
            if (!run.empty()) runs.push_back(std::move(run));
            run.clear();
        } else {
            run.push_back(std::move(r));
        }
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

// Variants of one window are capped: a name of many characters with several
// readings each would otherwise give thousands of terms.
constexpr size_t kMaxVariants = 16;

// The initials of the run from `from` on, cut, in every reading. `prefix`
// grows and shrinks back in place: a copy per character made a build spend
// much of its time allocating.
void initialsFrom(const Run& run, size_t from, QByteArray& prefix, std::vector<QByteArray>& out) {
    if (from == run.size() || prefix.size() >= kInitialsCut) {
        out.push_back(prefix);
        return;
    }
    char seen[8];
    int seenCount = 0;
    for (const QByteArray& reading : run[from]) {
        const char initial = reading.front();
        if (std::find(seen, seen + seenCount, initial) != seen + seenCount) continue;
        if (seenCount < 8) seen[seenCount++] = initial;
        if (out.size() >= kMaxVariants && seenCount > 1) break;
        prefix += initial;
        initialsFrom(run, from + 1, prefix, out);
        prefix.chop(1);
    }
}

// The syllables of the run from `from` on, cut, in every reading.
void syllablesFrom(const Run& run, size_t from, QByteArray& prefix, std::vector<QByteArray>& out) {
    if (from == run.size() || prefix.size() >= kSyllablesCut) {
        out.push_back(prefix.left(kSyllablesCut));
        return;
    }
    bool first = true;
    for (const QByteArray& reading : run[from]) {
        if (!first && out.size() >= kMaxVariants) break;
        first = false;
        prefix += reading;
        syllablesFrom(run, from + 1, prefix, out);
        prefix.chop(reading.size());
    }
}

// Does `latin` from `pos` on start the run's initials from character `i` on?
bool initialsMatch(const Run& run, size_t i, const QByteArray& latin, qsizetype pos) {
    if (pos == latin.size()) return true;
    if (i == run.size()) return false;
    for (const QByteArray& reading : run[i])
        if (reading.front() == latin.at(pos) && initialsMatch(run, i + 1, latin, pos + 1))
            return true;
    return false;
}

// Does `latin` from `pos` on start the run's syllables from character `i` on?
bool syllablesMatch(const Run& run, size_t i, const QByteArray& latin, qsizetype pos) {
    if (pos == latin.size()) return true;
    if (i == run.size()) return false;
    const QByteArrayView rest = QByteArrayView(latin).sliced(pos);
    for (const QByteArray& reading : run[i]) {
        if (rest.size() <= reading.size()) {
            if (QByteArrayView(reading).startsWith(rest)) return true;
        } else if (rest.startsWith(reading) &&
                   syllablesMatch(run, i + 1, latin, pos + reading.size())) {
            return true;
        }
    }
    return false;
}

bool isLetters(const QString& word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

}  // namespace

QStringList searchedColumns() {
    return {QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系方式"),
            QStringLiteral("职位"),     QStringLiteral("客户渠道"), QStringLiteral("类型"),
            QStringLiteral("企业类别"), QStringLiteral("行业类别"), QStringLiteral("级别"),
            QStringLiteral("备注")};
}

QString foldText(const QString& text) {
    // ASCII and the common Chinese characters fold to themselves (ASCII
    // letters to lower case): most texts skip the costly general folding.
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < 0x4e00 || u > 0x9fff)) {
            plain = false;
            break;
        }
    }
    if (plain) return text.toLower();
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

QByteArray indexTerms(const QStringList& fields) {
    // Pairs go in text order, each text's last character after its pairs:
    // the pairs of a word then stand at consecutive positions exactly when the
    // word occurs in one text, which a phrase query finds without reading the
    // record. The pinyin words follow, each once.
    QByteArray out;
    out.reserve(1024);
    std::vector<QByteArray> words;
    for (qsizetype f = 0; f < fields.size() && f < kSearchedFieldCount; ++f) {
        const QString text = foldText(fields.at(f));
        if (text.isEmpty()) continue;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            out += 'b';
            appendHex(out, text.at(i).unicode());
            appendHex(out, text.at(i + 1).unicode());
            out += ' ';
        }
        out += 'e';
        appendHex(out, text.back().unicode());
        out += ' ';
        if (f >= kPinyinFieldCount) continue;
        for (const Run& run : readingRuns(text)) {
            for (size_t i = 0; i < run.size(); ++i) {
                std::vector<QByteArray> initials;
                std::vector<QByteArray> syllables;
                QByteArray prefix;
                prefix.reserve(64);
                initialsFrom(run, i, prefix, initials);
                syllablesFrom(run, i, prefix, syllables);
                for (const QByteArray& v : initials) words.push_back('i' + v);
                for (const QByteArray& v : syllables) words.push_back('p' + v);
            }
        }
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const QByteArray& w : words) {
        out += w;
        out += ' ';
    }
    if (!out.isEmpty()) out.chop(1);
    return out;
}

std::vector<WordPlan> planFilter(const QString& filterText) {
    std::vector<WordPlan> plans;
    QSet<QString> seen;
    const QStringList words =
        foldText(filterText).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (seen.contains(word)) continue;
        seen.insert(word);
        WordPlan plan;
        plan.word = word;
        if (word.size() == 1) {
            QByteArray m = "b";
            appendHex(m, word.at(0).unicode());
            m += "* OR " + lastTerm(word.at(0).unicode());
            plan.alternatives.push_back({m, true});
        } else {
            // The pairs as a phrase: exact up to the cut, checked beyond it.
            const qsizetype pairs = std::min<qsizetype>(word.size() - 1, kMaxPairsPerQuery);
            QByteArray m = "\"";
            for (qsizetype i = 0; i < pairs; ++i) {
                if (i) m += ' ';
                m += pairTerm(word.at(i).unicode(), word.at(i + 1).unicode());
            }
            m += '"';
            plan.alternatives.push_back({m, word.size() - 1 <= kMaxPairsPerQuery});
        }
        if (isLetters(word)) {
            const QByteArray latin = word.toLatin1();
            if (latin.size() <= kInitialsCut)
                plan.alternatives.push_back({'i' + latin + '*', true});
            else
                plan.alternatives.push_back({'i' + latin.left(kInitialsCut), false});
            // One letter: the syllables that start with it are the initials.
            if (latin.size() > 1) {
                if (latin.size() <= kSyllablesCut)
                    plan.alternatives.push_back({'p' + latin + '*', true});
                else
                    plan.alternatives.push_back({'p' + latin.left(kSyllablesCut), false});
            }
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

RecordTexts prepareRecord(const QStringList& fields) {
    RecordTexts record;
    for (qsizetype f = 0; f < fields.size() && f < kSearchedFieldCount; ++f)
        record.folded << foldText(fields.at(f));
    return record;
}

bool matchesWord(const RecordTexts& record, const QString& foldedWord) {
    for (const QString& text : record.folded)
        if (text.contains(foldedWord)) return true;
    if (!isLetters(foldedWord)) return false;
    const QByteArray latin = foldedWord.toLatin1();
    for (qsizetype f = 0; f < record.folded.size() && f < kPinyinFieldCount; ++f) {
        for (const Run& run : readingRuns(record.folded.at(f))) {
            for (size_t i = 0; i < run.size(); ++i)
                if (initialsMatch(run, i, latin, 0) || syllablesMatch(run, i, latin, 0))
                    return true;
        }
    }
    return false;
}

}  // namespace corvane::search
