/*
 * Tests a proposed backup password against the rules in turn and returns the reason for the first
 * one it breaks. The costly hash check against the administrator's password comes last, so it runs
 * only for entries that pass the rest. The common passwords are read once from a built-in resource
 * and kept in lower case.
 */
#include "BackupPasswordRules.h"

#include <QFile>
#include <QSet>

#include "AdminPassword.h"

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerPasswordResources() { Q_INIT_RESOURCE(passwords); }

namespace corvane {

namespace {

constexpr int kMinimumLength = 8;
constexpr int kMinimumDigitsOnly = 12;

const QSet<QString>& commonPasswords() {
    static const QSet<QString> list = [] {
        registerPasswordResources();
        QSet<QString> set;
        QFile file(QStringLiteral(":/access/common_passwords.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return set;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) set.insert(line.toLower());
        }
        return set;
    }();
    return list;
}

bool digitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

QString backupPasswordWeakness(const QString& password,
                               const std::optional<QString>& adminPasswordHash) {
    const QString prefix = QStringLiteral("备份密码太简单：");
    if (password.size() < kMinimumLength)
        return prefix + QStringLiteral("至少需要 %1 个字符").arg(kMinimumLength);
    // Eleven digits pass the length rule above but are refused here; twelve go on to the list.
    if (digitsOnly(password) && password.size() < kMinimumDigitsOnly)
        return prefix + QStringLiteral("只有数字的密码至少需要 %1 位").arg(kMinimumDigitsOnly);
    // Both sides are lower-cased, so changing capitals does not get a listed password through.
    if (commonPasswords().contains(password.toLower()))
        return prefix + QStringLiteral("这是最常用的密码之一，很容易被猜到");
    if (adminPasswordHash && verifyAdminPassword(adminPasswordHash, password))
        return prefix + QStringLiteral("不能与管理密码相同");
    return QString();
}

}  // namespace corvane
