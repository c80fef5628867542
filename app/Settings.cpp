#include "Settings.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "Error.h"

namespace corvane {

namespace {

const QString kDatabasePassword = QStringLiteral("DatabasePassword");
const QString kInitialAdminPassword = QStringLiteral("InitialAdminPassword");
const QString kSiteHost = QStringLiteral("SiteHost");
const QString kContactLink = QStringLiteral("ContactLink");

QString& overriddenDir() {
    static QString dir;
    return dir;
}

QString randomKey() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

QString randomDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + static_cast<char16_t>(randombytes_uniform(10))));
    return digits;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

QString executableDir() {
    if (!overriddenDir().isEmpty()) return overriddenDir();
    return QCoreApplication::applicationDirPath();
}

void setExecutableDirForTesting(const QString& dir) { overriddenDir() = dir; }

QString Settings::iniPath() {
    return QDir(executableDir()).filePath(QStringLiteral("Corvane.ini"));
}

InstallSettings Settings::read() {
    QSettings ini(iniPath(), QSettings::IniFormat);
    InstallSettings s;
    s.databasePassword = ini.value(kDatabasePassword).toString();
    s.initialAdminPassword = ini.value(kInitialAdminPassword).toString();
    s.siteHost = ini.value(kSiteHost).toString();
    s.contactLink = ini.value(kContactLink).toString();
    return s;
}

InstallSettings Settings::prepareFirstStart() {
    if (sodium_init() < 0) throw Error(QStringLiteral("无法初始化随机数生成器"));
    const QString path = iniPath();
    // Create the file for its owner alone before any secret goes into it.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
            throw Error(QStringLiteral("无法写入配置文件 %1: %2").arg(path, file.errorString()));
    }
    QFile::setPermissions(path, kOwnerOnly);

    QSettings ini(path, QSettings::IniFormat);
    if (ini.value(kDatabasePassword).toString().isEmpty())
        ini.setValue(kDatabasePassword, randomKey());
    if (!ini.contains(kInitialAdminPassword)) ini.setValue(kInitialAdminPassword, randomDigits(6));
    if (!ini.contains(kSiteHost)) ini.setValue(kSiteHost, QStringLiteral("www.example.com"));
    if (!ini.contains(kContactLink))
        ini.setValue(kContactLink, QStringLiteral("https://www.example.com/contact"));
    ini.sync();
    QFile::setPermissions(path, kOwnerOnly);
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("无法写入配置文件 %1").arg(path));
    return read();
}

}  // namespace corvane
