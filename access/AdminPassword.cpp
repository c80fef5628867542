#include "AdminPassword.h"

#include <sodium.h>

#include <QByteArray>
#include <algorithm>
#include <array>

#include "Error.h"

namespace corvane {

namespace {

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Error(QStringLiteral("The password library could not be initialised"));
}

}  // namespace

QString hashAdminPassword(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    // The only way this fails is that the memory for the hash cannot be had.
    if (crypto_pwhash_str(
            hash.data(), bytes.constData(), static_cast<unsigned long long>(bytes.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("Out of memory"));
    return QString::fromLatin1(hash.data());
}

bool verifyAdminPassword(const std::optional<QString>& stored, const QString& entry) {
    if (!stored) return false;
    ensureSodium();
    // A hash is short ASCII; anything else is not one of ours. Copying into a
    // buffer of the library's size keeps its reads within bounds.
    const QByteArray hashText = stored->toUtf8();
    if (hashText.isEmpty() || hashText.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES) ||
        hashText.contains('\0'))
        return false;
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    std::copy(hashText.cbegin(), hashText.cend(), hash.begin());
    const QByteArray bytes = entry.toUtf8();
    return crypto_pwhash_str_verify(hash.data(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

}  // namespace corvane
