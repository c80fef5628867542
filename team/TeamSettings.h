#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace corvane::team {

// The [Team] section of Corvane.ini: which PostgreSQL server holds the
// team's customers and who logs in. Only what is safe to keep in a file:
// the server's address (a libpq URI without a password), the user name and
// the root certificate that vouches for the server.
//
// A server reached over the network must be reached with TLS and its
// certificate checked against its name (sslmode=verify-full); a weaker
// sslmode asked for such a server is refused.
class TeamSettings {
public:
    using Parameters = QList<QPair<QByteArray, QByteArray>>;

    // Whether the ini file has a [Team] section (with any key): team mode.
    static bool present(const QString& iniPath);
    // Reads and checks [Team]; throws TeamError (Kind::Settings) with a
    // message saying what to put right.
    static TeamSettings read(const QString& iniPath);
    // The same checks on values given directly. A relative root certificate
    // is taken from `baseDir`.
    static TeamSettings fromValues(const QString& server, const QString& user,
                                   const QString& rootCertificate = QString(),
                                   const QString& baseDir = QString());

    const QString& server() const { return server_; }
    const QString& user() const { return user_; }
    // The database named in the address (empty: libpq's default, the user's name).
    const QString& database() const { return database_; }
    // Every host is this machine (a Unix socket or a loopback address).
    bool isLocal() const { return local_; }

    // Keywords and values for PQconnectdbParams / PQconnectStartParams,
    // everything but the password: the address's own parameters, then the
    // user, the TLS requirement for a remote server, the program's name.
    Parameters connectionParameters() const;

private:
    TeamSettings() = default;

    QString server_;
    QString user_;
    QString database_;
    bool local_ = true;
    Parameters parameters_;
};

// The Debian bundle of trusted certificate authorities: the root certificate
// for a remote server when [Team] names none (libpq 15 has no
// sslrootcert=system).
inline constexpr char kSystemRootCertificates[] = "/etc/ssl/certs/ca-certificates.crt";

}  // namespace corvane::team
