#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace corvane::search {

// The customer texts a filter looks in, in this order: 客户名称, 联系人, 联系方式,
// 职位, 客户渠道, 类型, 企业类别, 行业类别, 级别, 备注. The first two are also
// matched by their pinyin.
inline constexpr int kSearchedFieldCount = 10;
inline constexpr int kPinyinFieldCount = 2;
QStringList searchedColumns();

// The form texts are compared in: compatibility forms folded (full-width
// letters and digits become the plain ones) and case folded.
QString foldText(const QString& text);

// The index terms of one record, separated by spaces: every pair of
// neighbouring characters of each text, the last character of each text, and
// for the names the pinyin initials and syllables from each Chinese character
// on. Terms are plain ASCII words whatever the texts hold, so nothing a
// record holds is ever read as query syntax.
QByteArray indexTerms(const QStringList& fields);

// One word of a filter, folded, and how to find its candidates in the index.
struct WordPlan {
    QString word;  // folded
    // Each alternative is one full-text query; a record matches the word when
    // it is found by at least one alternative whose result is exact, or by an
    // inexact one and then passes matchesWord().
    struct Alternative {
        QByteArray match;  // the full-text query: our own ASCII terms only
        bool exact;
    };
    std::vector<Alternative> alternatives;
};

// The words of a filter text (split at white space, each once); none for an
// empty or blank text.
std::vector<WordPlan> planFilter(const QString& filterText);

// The texts of one record prepared for matchesWord().
struct RecordTexts {
    QStringList folded;  // the searched texts, folded
};
RecordTexts prepareRecord(const QStringList& fields);

// The exact rule: the word occurs in one of the texts, or (letters only) the
// pinyin initials or syllables of a name, taken from one of its characters on,
// start with it.
bool matchesWord(const RecordTexts& record, const QString& foldedWord);

}  // namespace corvane::search
