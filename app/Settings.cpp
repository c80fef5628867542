/*
 * Keeps the installation's values and a few remembered folders in one ini file. No values are
 * cached: each call opens its own QSettings on iniPath(), and the one state held here is the
 * folder override that executableDir() consults. prepareFirstStart() checks the file, decides
 * whether anything must be added, narrows the permissions, fills the gaps and ends in read(), so
 * callers get what the file really holds. The strict check runs for read() and
 * prepareFirstStart(); the remembered folders skip it and never raise an Error.
 */
#include "Settings.h"

#include <sodium.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "Error.h"

namespace corvane {

namespace {

// These names are the file's format. Renaming this one would make prepareFirstStart() see no key
// in an existing installation and generate a new one.
const QString kDatabasePassword = QStringLiteral("DatabasePassword");
const QString kInitialAdminPassword = QStringLiteral("InitialAdminPassword");
const QString kSiteHost = QStringLiteral("SiteHost");
const QString kContactLink = QStringLiteral("ContactLink");
const QString kPlaceholderSiteHost = QStringLiteral("www.example.com");
const QString kPlaceholderContactLink = QStringLiteral("https://www.example.com/contact");

QString& overriddenDir() {
    static QString dir;
    return dir;
}

// 32 random bytes become 64 hex digits, plain ASCII that an ini file stores unchanged.
// sodium_init() must have succeeded first; prepareFirstStart() sees to that.
QString randomKey() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

// Built as text so that leading zeros survive: "004217" stays six digits. randombytes_uniform(10)
// gives each digit the same chance, which a byte modulo 10 would not.
QString randomDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + static_cast<char16_t>(randombytes_uniform(10))));
    return digits;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

// Read-only by its mode, not only by who may override it: root may write any
// file, but a file without a write bit for us was made read-only on purpose.
bool writableFile(const QFileInfo& info) {
    if (!info.isWritable()) return false;
    // For root isWritable() is true even at mode 0444, so a file we own must also carry its
    // owner's write bit. For a file of another owner the system's answer stands.
    return info.ownerId() != getuid() || info.permission(QFile::WriteOwner);
}

// A file that exists must be a readable settings file; anything else is
// described as what it is, never as a file without a value.
void requireReadableIni(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Such a link goes on to the open
    // below and is reported, not taken for a missing file.
    if (!info.exists() && !info.isSymLink()) return;
    if (info.isDir())
        throw Error(QStringLiteral("配置文件 %1 是一个文件夹，不是配置文件").arg(shownPath(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("无法读取配置文件 %1：%2").arg(shownPath(path), file.errorString()));
    const QByteArray content = file.readAll();
    // readAll() returns whatever it got before a failure, so only the error state tells a short
    // read from a short file.
    if (file.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("无法读取配置文件 %1：%2").arg(shownPath(path), file.errorString()));
    QSettings ini(path, QSettings::IniFormat);
    // Text without a single key is refused as well, because QSettings may parse it without
    // complaint. An empty or blank file passes and counts as one with no values yet.
    const bool garbage = content.contains('\0') || ini.status() == QSettings::FormatError ||
                         (ini.allKeys().isEmpty() && !content.trimmed().isEmpty());
    if (garbage)
        throw Error(
            QStringLiteral("配置文件 %1 已损坏：它的内容不是配置文件的格式").arg(shownPath(path)));
}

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
    requireReadableIni(iniPath());
    QSettings ini(iniPath(), QSettings::IniFormat);
    InstallSettings s;
    s.databasePassword = ini.value(kDatabasePassword).toString();
    s.initialAdminPassword = ini.value(kInitialAdminPassword).toString();
    s.siteHost = ini.value(kSiteHost).toString();
    s.contactLink = ini.value(kContactLink).toString();
    return s;
}

InstallSettings Settings::prepareFirstStart() {
    // A repeated call returns 1, not 0, so only a negative result is a failure.
    if (sodium_init() < 0) throw Error(QStringLiteral("无法初始化随机数生成器"));
    const QString path = iniPath();
    requireReadableIni(path);
    const QFileInfo info(path);
    const bool writable = !info.exists() || writableFile(info);
    {
        QSettings existing(path, QSettings::IniFormat);
        // The key must have a value, but the administrator password need only be present: an empty
        // entry counts as set and is not replaced.
        const bool hasSecrets = !existing.value(kDatabasePassword).toString().isEmpty() &&
                                existing.contains(kInitialAdminPassword);
        const bool hasAddresses = existing.contains(kSiteHost) && existing.contains(kContactLink);
        // Nothing to add, or nothing that may be added: the file stays as it is.
        if (hasSecrets && (hasAddresses || !writable)) {
            // With a read-only file that holds both secrets but no addresses, the placeholders go
            // into the returned values alone and the file is not touched.
            InstallSettings s = read();
            if (!existing.contains(kSiteHost)) s.siteHost = kPlaceholderSiteHost;
            if (!existing.contains(kContactLink)) s.contactLink = kPlaceholderContactLink;
            return s;
        }
    }
    if (!writable)
        throw Error(QStringLiteral("配置文件 %1 是只读的，无法写入首次启动所需的设置")
                        .arg(shownPath(path)));

    // Create the file for its owner alone before any secret goes into it; a
    // secret added to an existing file closes that file to others as well.
    if (!QFile::exists(path)) {
        // The mode is narrowed while the file is still empty, and the block closes it before
        // QSettings opens the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
            throw Error(QStringLiteral("无法写入配置文件 %1: %2").arg(path, file.errorString()));
    }
    QFile::setPermissions(path, kOwnerOnly);

    QSettings ini(path, QSettings::IniFormat);
    // Each value is filled in only where it is missing. An existing key must survive, since a
    // database made with it cannot be opened with another.
    if (ini.value(kDatabasePassword).toString().isEmpty())
        ini.setValue(kDatabasePassword, randomKey());
    if (!ini.contains(kInitialAdminPassword)) ini.setValue(kInitialAdminPassword, randomDigits(6));
    if (!ini.contains(kSiteHost)) ini.setValue(kSiteHost, kPlaceholderSiteHost);
    if (!ini.contains(kContactLink)) ini.setValue(kContactLink, kPlaceholderContactLink);
    // Writes now instead of in the destructor, so that status() can report a failed write before
    // the new key is handed out.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("无法写入配置文件 %1").arg(path));
    return read();
}

bool Settings::forgetInitialAdminPassword() {
    const QString path = iniPath();
    const QFileInfo info(path);
    if (!info.isFile() || !writableFile(info)) return false;
    QSettings ini(path, QSettings::IniFormat);
    // Already gone counts as success, and nothing is written. A missing file returned false above.
    if (!ini.contains(kInitialAdminPassword)) return true;
    ini.remove(kInitialAdminPassword);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString Settings::lastImportFolder() {
    // The slash puts the key LastFolder into the section [Import].
    QSettings ini(iniPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Import/LastFolder")).toString();
}

bool Settings::mayRemember() {
    const QFileInfo info(iniPath());
    // The file must exist already: otherwise setValue() would create an ini holding a folder but
    // no key.
    return info.isFile() && writableFile(info);
}

namespace {

void remember(const QString& key, const QString& value) {
    const QString path = Settings::iniPath();
    if (!Settings::mayRemember()) return;  // a convenience, never worth an error
    {
        // The destructor at the end of this block writes the change, so the permissions are set
        // after the write, not before it.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(key, value);
    }
    QFile::setPermissions(path, kOwnerOnly);  // the file holds the database key
}

}  // namespace

void Settings::setLastImportFolder(const QString& folder) {
    remember(QStringLiteral("Import/LastFolder"), folder);
}

QString Settings::lastBackupFolder() {
    QSettings ini(iniPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("LastBackupFolder")).toString();
}

void Settings::setLastBackupFolder(const QString& folder) {
    remember(QStringLiteral("LastBackupFolder"), folder);
}

}  // namespace corvane
