#pragma once

#include <QString>
#include <optional>

namespace corvane {

// Whether a backup password is strong enough: a backup leaves the office and
// can be tried offline for as long as anyone likes. Returns the reason for a
// refusal ("备份密码太简单：…"), or an empty text for a password that passes.
// Refused: fewer than 8 characters, digits alone shorter than 12, one of the
// most common passwords (a list shipped with the program), and the
// administrator's password itself (given as its stored hash, if any).
QString backupPasswordWeakness(const QString& password,
                               const std::optional<QString>& adminPasswordHash);

}  // namespace corvane
