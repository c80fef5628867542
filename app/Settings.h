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
    // Reads the file; writes and generates nothing. A missing file reads as
    // empty; a folder, an unreadable file or one that is no settings file
    // fails with an Error that says which.
    static InstallSettings read();
    // For a first start: generates what is missing (a long random database key,
    // a six-digit initial administrator password, placeholder addresses),
    // writes it to Corvane.ini readable by its owner only, and returns the
    // values. A file that already holds every value is left exactly as it is
    // (a read-only one included). Fails with an Error when the file cannot be
    // read or written.
    static InstallSettings prepareFirstStart();
    // Once the administrator password has been changed the initial one opens
    // nothing: it leaves the file. A read-only file is left as it is.
    // Returns false when the value could not be removed.
    static bool forgetInitialAdminPassword();

    // The folder the user last imported customers from (section [Import]);
    // empty when none was remembered.
    static QString lastImportFolder();
    static void setLastImportFolder(const QString& folder);
    // The folder of the last backup made or restored (key LastBackupFolder).
    static QString lastBackupFolder();
    static void setLastBackupFolder(const QString& folder);

    // Whether remembered conveniences (folders, the window's place) may be
    // written: Corvane.ini exists and its owner has not made it read-only
    // (which root could otherwise override).
    static bool mayRemember();
};

}  // namespace corvane
