/*
 * Turns texts into byte strings that compare in ICU's Chinese order, using one collator built at
 * first use. If ICU cannot supply it, sortKey() returns UTF-8 bytes and version() a name of its
 * own, which tells the two kinds of key apart.
 */
#include "ChineseCollator.h"

#include <unicode/unistr.h>

#include <QStringList>
#include <algorithm>

namespace corvane {

ChineseCollator& ChineseCollator::instance() {
    static ChineseCollator collator;
    return collator;
}

ChineseCollator::ChineseCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(icu::Locale("zh"), status));
    if (U_FAILURE(status)) collator_.reset();
}

ChineseCollator::~ChineseCollator() = default;

std::string ChineseCollator::sortKey(const QString& text) {
    if (!collator_) return text.toStdString();
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                               static_cast<int32_t>(text.size()));
    std::string key(64, '\0');
    // The result is the full length needed, including the closing zero byte. Above 64 the buffer
    // grows and the call is repeated; a result of 0 leaves an empty key.
    int32_t n = collator_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()),
                                      static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(n));
        n = collator_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(static_cast<size_t>(std::max(0, n)));
    return key;
}

QString ChineseCollator::version() const {
    // Without ICU's collator the keys are the texts' own bytes.
    if (!collator_) return QStringLiteral("utf8");
    UVersionInfo info;
    collator_->getVersion(info);
    QStringList parts;
    for (const uint8_t part : info) parts << QString::number(part);
    return parts.join(u'.');
}

}  // namespace corvane
