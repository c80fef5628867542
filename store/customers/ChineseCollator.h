#pragma once

#include <unicode/coll.h>

#include <QMutex>
#include <QString>
#include <memory>
#include <string>

namespace corvane {

// ICU's collator for Chinese (pinyin order, as spreadsheets sort for Chinese
// users): made once, since that takes a while. A collator is not to be shared
// between threads unguarded: hold `mutex` around sortKey().
class ChineseCollator {
public:
    static ChineseCollator& instance();

    // The bytes that order `text` among others by plain byte comparison
    // (memcmp, then length): ICU's sort key.
    std::string sortKey(const QString& text);

    // ICU's version of the collation: keys made under another one may order
    // differently and are made again.
    QString version() const;

    QMutex mutex;

private:
    ChineseCollator();
    ~ChineseCollator();

    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace corvane
