#pragma once

#include <QString>
#include <optional>

namespace corvane {

// The administrator password is kept only as a salted Argon2id hash, in the
// text form that carries its own parameters ("$argon2id$v=19$...").

// Hashes the text exactly as typed (its UTF-8 bytes; no trimming, no number
// conversion). Every call draws a new salt. Throws Error when memory runs out.
QString hashAdminPassword(const QString& password);

// True only when stored is a hash made by hashAdminPassword of exactly the
// entry. No stored value, or one that is not such a hash, refuses every entry,
// the empty one included.
bool verifyAdminPassword(const std::optional<QString>& stored, const QString& entry);

}  // namespace corvane
