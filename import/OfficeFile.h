#pragma once

#include <QString>

namespace corvane::officefile {

// What the first bytes of a file say it is.
enum class Kind { Zip, CompoundFile, Other };
Kind kindOf(const QString& path);

// A Compound File holding an "EncryptedPackage" stream: a workbook saved with
// a password to open it.
bool isEncryptedPackage(const QString& path);

[[noreturn]] void failPasswordProtected(const QString& displayName);

}  // namespace corvane::officefile
