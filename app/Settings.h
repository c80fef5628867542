#pragma once

#include <QString>

namespace corvane {

// The folder of the running executable, where the database file and
// Corvane.ini live. Tests point it at a scratch folder.
QString executableDir();
void setExecutableDirForTesting(const QString& dir);

// The installation values kept in Corvane.ini beside the executable.
struct InstallSettings {
    QString databasePassword;  // empty when the file has none
    QString initialAdminPassword;
    QString siteHost;
    QString contactLink;
};

class Settings {
public:
    static QString iniPath();
    // Reads the file; writes and generates nothing.
    static InstallSettings read();
    // For a first start: generates what is missing (a long random database key,
    // a six-digit initial administrator password, placeholder addresses),
    // writes it to Corvane.ini readable by its owner only, and returns the
    // values. Fails with an Error when the file cannot be written.
    static InstallSettings prepareFirstStart();
};

}  // namespace corvane
