/*
 * Derives a backup's key with OpenSSL: a new file gets its salt from newSalt, an existing one
 * passes the salt read from its head to rawKey.
 */
#include "BackupKey.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "Error.h"

namespace corvane::backup {

QByteArray rawKey(const QByteArray& password, const QByteArray& salt, int iterations) {
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()),
                               static_cast<int>(salt.size()), iterations, sizeof key, key) != 1)
        throw StoreError(QStringLiteral("无法生成备份文件的密钥。"));
    // With a 16-byte salt this makes 64 + 32 hex digits, 99 characters with the x and quotes.
    const QByteArray raw = "x'" +
                           QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex() +
                           salt.toHex() + "'";
    // A plain memset before return could be optimized away.
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

QByteArray newSalt() {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The buffer starts uninitialized, so a failed fill must throw, not return it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw StoreError(QStringLiteral("无法生成备份文件的密钥。"));
    return salt;
}

}  // namespace corvane::backup
