/*
 * Turns the server address, user and certificate of the ini file into a checked list of libpq
 * parameters. The address is parsed by libpq itself, then judged local or remote, and that decides
 * which of its options are kept and which are set here. Every check is made while the object is
 * built, so connectionParameters only has to add the program's name and the encoding.
 */
#include "TeamSettings.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <memory>

#include "TeamError.h"

namespace corvane::team {

namespace {

const QString kGroup = QStringLiteral("Team");

[[noreturn]] void refuse(const QString& message) {
    throw TeamError(TeamError::Kind::Settings, message);
}

bool isLocalHost(const QString& host) {
    // An empty entry is the default Unix socket; '/' a socket folder and '@'
    // an abstract socket name.
    return host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@') ||
           host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1");
}

// Several hosts may be listed, comma-separated; a hostaddr replaces the
// host's name lookup, so it decides where the connection really goes.
bool allLocal(const QString& hosts, const QString& hostaddrs) {
    if (!hostaddrs.isEmpty()) {
        for (const QString& addr : hostaddrs.split(u','))
            if (!addr.isEmpty() && !isLocalHost(addr.trimmed())) return false;
    }
    for (const QString& host : hosts.split(u','))
        if (!isLocalHost(host.trimmed())) return false;
    return true;
}

// An absent option and an empty one both read as an empty string from value; has tells them apart.
struct ParsedOptions {
    TeamSettings::Parameters values;
    bool has(const char* keyword) const {
        for (const auto& option : values)
            if (option.first == keyword) return true;
        return false;
    }
    QString value(const char* keyword) const {
        for (const auto& [key, value] : values)
            if (key == keyword) return QString::fromUtf8(value);
        return QString();
    }
};

// Returns only the options the address itself sets, as copies that outlive libpq's array.
ParsedOptions parse(const QString& server) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(server.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        // Freed before refuse, which throws; the text has already been copied into `reason`.
        PQfreemem(error);
        refuse(QStringLiteral("Corvane.ini 中 [Team] 的 Server 不是有效的服务器地址：%1")
                   .arg(reason.isEmpty() ? server : reason));
    }
    // Frees the array on every way out, also when an append throws.
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> owned(options, &PQconninfoFree);
    ParsedOptions parsed;
    // The array lists every keyword libpq knows and ends with a null keyword; an option the
    // address does not set has a null value.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) parsed.values.append({QByteArray(o->keyword), QByteArray(o->val)});
    return parsed;
}

}  // namespace

bool TeamSettings::present(const QString& iniPath) {
    if (!QFileInfo::exists(iniPath)) return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    return ini.childGroups().contains(kGroup);
}

TeamSettings TeamSettings::read(const QString& iniPath) {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    // A hand-written value with commas (several hosts) reads as a list.
    const QVariant server = ini.value(QStringLiteral("Server"));
    return fromValues(server.typeId() == QMetaType::QStringList ? server.toStringList().join(u',')
                                                                : server.toString(),
                      ini.value(QStringLiteral("User")).toString(),
                      ini.value(QStringLiteral("RootCertificate")).toString(),
                      QFileInfo(iniPath).absolutePath());
}

// Both read and direct callers pass through here, so the rules are the same for either. The order
// matters: the form of the address is checked before libpq parses it, and `local_` must be set
// before the options are sorted.
TeamSettings TeamSettings::fromValues(const QString& server, const QString& user,
                                      const QString& rootCertificate, const QString& baseDir) {
    TeamSettings s;
    s.server_ = server.trimmed();
    s.user_ = user.trimmed();
    if (s.server_.isEmpty())
        refuse(
            QStringLiteral("Corvane.ini 的 [Team] 中缺少 Server（团队服务器的地址，"
                           "如 postgresql://服务器:5432/corvane）。"));
    if (s.user_.isEmpty())
        refuse(QStringLiteral("Corvane.ini 的 [Team] 中缺少 User（登录团队服务器的用户名）。"));
    // Only the URI form: a key=value string would read differently to a
    // person checking the file.
    if (!s.server_.startsWith(QStringLiteral("postgresql://")) &&
        !s.server_.startsWith(QStringLiteral("postgres://")))
        refuse(QStringLiteral("Corvane.ini 中 [Team] 的 Server 必须以 postgresql:// 开头。"));

    const ParsedOptions parsed = parse(s.server_);
    if (parsed.has("password"))
        refuse(
            QStringLiteral("Corvane.ini 中 [Team] 的 Server 含有密码：密码不能写在文件里，"
                           "请从地址中删去密码，登录时再输入。"));
    s.database_ = parsed.value("dbname");
    s.local_ = allLocal(parsed.value("host"), parsed.value("hostaddr"));

    for (const auto& option : parsed.values) {
        // The user comes from User=; how a remote server is reached is ours.
        if (option.first == "user" || option.first == "password") continue;
        // Dropped only from the list to be used; sslmode and sslrootcert are still read from
        // `parsed` below. For a local server they stay as the address gives them.
        if (!s.local_ && (option.first == "sslmode" || option.first == "sslrootcert" ||
                          option.first == "gssencmode" || option.first == "requiressl"))
            continue;
        s.parameters_.append(option);
    }

    if (!s.local_) {
        // Leaving sslmode out is accepted, as verify-full is set below anyway; sslmode=require,
        // for instance, is refused.
        const QString sslmode = parsed.value("sslmode");
        if (!sslmode.isEmpty() && sslmode != QStringLiteral("verify-full"))
            refuse(QStringLiteral("连接网络上的团队服务器必须加密并验证服务器证书："
                                  "Corvane.ini 中 [Team] 的 Server 要求 sslmode=%1，"
                                  "请删去它或改为 sslmode=verify-full。")
                       .arg(sslmode));
        // The ini entry wins over the address's sslrootcert, and the system bundle is used when
        // neither is given.
        QString root = rootCertificate.trimmed();
        if (root.isEmpty()) root = parsed.value("sslrootcert");
        if (root.isEmpty()) root = QString::fromLatin1(kSystemRootCertificates);
        // An absolute path stays as it is. A relative one is resolved against the ini file's
        // folder when called from read, so the program's working directory does not matter.
        if (!baseDir.isEmpty()) root = QDir(baseDir).absoluteFilePath(root);
        // Checked now, so that a wrong path is reported by name here and not as a failed
        // connection later.
        if (!QFileInfo(root).isReadable())
            refuse(QStringLiteral("找不到团队服务器的根证书文件：%1").arg(root));
        s.parameters_.append(qMakePair(QByteArray("sslmode"), QByteArray("verify-full")));
        // A Kerberos-encrypted connection would skip TLS and its certificate.
        s.parameters_.append(qMakePair(QByteArray("gssencmode"), QByteArray("disable")));
        // libpq opens the file itself, so the path is passed in the file system's encoding.
        s.parameters_.append(
            qMakePair(QByteArray("sslrootcert"), QByteArray(QFile::encodeName(root))));
    }
    s.parameters_.append(qMakePair(QByteArray("user"), QByteArray(s.user_.toUtf8())));
    return s;
}

// Works on a copy, so repeated calls do not pile up entries. An application_name in the address is
// kept.
TeamSettings::Parameters TeamSettings::connectionParameters() const {
    Parameters parameters = parameters_;
    bool named = false;
    for (const auto& option : parameters) named = named || option.first == "application_name";
    if (!named) parameters.append(qMakePair(QByteArray("application_name"), QByteArray("Corvane")));
    // Added last because libpq lets a later entry replace an earlier one with the same keyword, so
    // an encoding named in the address cannot change how texts are exchanged.
    parameters.append(qMakePair(QByteArray("client_encoding"), QByteArray("UTF8")));
    return parameters;
}

}  // namespace corvane::team
