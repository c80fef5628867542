#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace corvane::pinyin {

// The pinyin of one Chinese character, lower-case ASCII without tones
// ("广" → "guang"); empty for anything that is not a Chinese character. Taken
// from ICU's Han-Latin transliteration of the character alone, so a character
// with several readings always gets the same one ("长" → "zhang"). Each
// character is transliterated once and remembered: ICU takes about 0.2 ms for
// a whole name, far too slow for a million of them.
QByteArray syllable(char32_t ch);

// Every reading a name may use: syllable() first, then the other common
// readings of characters that have several ("重" → zhong, chong; "长" → zhang,
// chang), so that "cq" finds 重庆 and "yh" finds 银行 as well.
std::vector<QByteArray> readings(char32_t ch);

// True for the characters that syllable() transliterates.
bool isHan(char32_t ch);

}  // namespace corvane::pinyin
