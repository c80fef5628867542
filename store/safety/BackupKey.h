#pragma once

#include <QByteArray>

namespace corvane::backup {

// A backup's key derived once by us instead of by the engine on every
// connection: each derivation costs the full rounds. The engine takes it as a
// raw key with the file's salt ("x'<key><salt>'"), and the file is the same
// as one keyed with the password and `iterations` rounds (PBKDF2-HMAC-SHA1,
// the engine's own derivation), so the password alone still opens it.
QByteArray rawKey(const QByteArray& password, const QByteArray& salt, int iterations);

// Salt for a new file: 16 random bytes (the file's first 16 bytes).
QByteArray newSalt();
inline constexpr int kSaltBytes = 16;

}  // namespace corvane::backup
