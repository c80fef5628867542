#include "Pinyin.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <QHash>
#include <QMutex>
#include <memory>

namespace corvane::pinyin {

namespace {

class SyllableCache {
public:
    QByteArray get(char32_t ch) {
        QMutexLocker lock(&mutex_);
        const auto found = cache_.constFind(ch);
        if (found != cache_.constEnd()) return *found;
        const QByteArray value = transliterate(ch);
        cache_.insert(ch, value);
        return value;
    }

private:
    QByteArray transliterate(char32_t ch) {
        if (!translit_ && !failed_) {
            // Created once: ICU takes a fifth of a second to build it.
            UErrorCode status = U_ZERO_ERROR;
            translit_.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII",
                                                                UTRANS_FORWARD, status));
            if (U_FAILURE(status)) {
                translit_.reset();
                failed_ = true;
            }
        }
        if (!translit_) return QByteArray();
        icu::UnicodeString text(static_cast<UChar32>(ch));
        translit_->transliterate(text);
        QByteArray out;
        for (int32_t i = 0; i < text.length(); ++i) {
            const char16_t c = text.charAt(i);
            if (c >= u'a' && c <= u'z')
                out += static_cast<char>(c);
            else if (c >= u'A' && c <= u'Z')
                out += static_cast<char>(c - u'A' + u'a');
            else
                return QByteArray();  // not transliterated: not a reading
        }
        return out;
    }

    QMutex mutex_;
    QHash<char32_t, QByteArray> cache_;
    std::unique_ptr<icu::Transliterator> translit_;
    bool failed_ = false;
};

SyllableCache& cache() {
    static SyllableCache instance;
    return instance;
}

}  // namespace

bool isHan(char32_t ch) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(ch), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

QByteArray syllable(char32_t ch) {
    if (!isHan(ch)) return QByteArray();
    return cache().get(ch);
}

namespace {

std::vector<QByteArray> lookUpReadings(char32_t ch) {
    // Other readings of characters common in company, place and personal
    // names, where the reading ICU gives the character alone is not the one
    // the name uses.
    static const QHash<char32_t, QByteArray> other = {
        {U'重', "chong"}, {U'长', "chang"}, {U'行', "hang"},  {U'乐', "yue"},   {U'曾', "zeng"},
        {U'单', "shan"},  {U'厦', "xia"},   {U'藏', "zang"},  {U'解', "xie"},   {U'仇', "qiu"},
        {U'区', "ou"},    {U'查', "zha"},   {U'翟', "zhai"},  {U'都', "du"},    {U'朴', "piao"},
        {U'尉', "yu"},    {U'覃', "qin"},   {U'会', "kuai"},  {U'率', "shuai"}, {U'缪', "miao"},
        {U'调', "tiao"},  {U'角', "jue"},   {U'种', "chong"}, {U'传', "zhuan"}, {U'柏', "bo"},
        {U'秘', "bi"},    {U'省', "xing"},  {U'降', "xiang"}, {U'差', "chai"},  {U'盛', "cheng"},
        {U'朝', "zhao"},  {U'宿', "xiu"},
    };
    std::vector<QByteArray> out;
    QByteArray first = syllable(ch);
    if (first.isEmpty()) return out;
    out.push_back(std::move(first));
    const auto it = other.constFind(ch);
    if (it != other.constEnd() && *it != out.front()) out.push_back(*it);
    return out;
}

}  // namespace

std::vector<QByteArray> readings(char32_t ch) {
    // Each thread remembers what it looked up: a build asks for the same few
    // thousand characters millions of times, from several threads at once,
    // and the shared cache takes a lock.
    thread_local QHash<char32_t, std::vector<QByteArray>> known;
    const auto found = known.constFind(ch);
    if (found != known.constEnd()) return *found;
    return *known.insert(ch, lookUpReadings(ch));
}

}  // namespace corvane::pinyin
