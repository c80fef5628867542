/*
 * Gives tests a scratch folder that the program takes for its executable's folder, and helpers
 * that feed a widget, read a combo box and run the sqlcipher shell. A ScratchDir sets the folder
 * override when made and resets it when destroyed, so two alive at once would disturb each other.
 * Settings written through it go to the path that Settings works out, not to one built here.
 */
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include "Dialogs.h"
#include "Schema.h"
#include "Settings.h"

namespace corvane::test {

void setProgramTitle() { setApplicationTitle(QStringLiteral("Corvane")); }

void commitText(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    // sendEvent delivers before it returns, so the event can live on the stack and the widget has
    // handled the text when the caller goes on.
    QApplication::sendEvent(widget, &event);
}

ShellRun runSqlcipherShell(const QString& file, const QString& key, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("/usr/bin/sqlcipher"), {QStringLiteral("-bail"), file});
    if (!shell.waitForStarted()) return {-1, QStringLiteral("sqlcipher did not start")};
    // The key has to come before anything that touches the database. It is placed between single
    // quotes as it is, so it must not contain one.
    shell.write((QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n").arg(key) +
                 sql + u'\n')
                    .toUtf8());
    // The shell reads its input to the end; left open, it would wait for more until the timeout
    // below.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(60000)) return {-1, QStringLiteral("sqlcipher did not finish")};
    return {shell.exitCode(), QString::fromUtf8(shell.readAllStandardError())};
}

QStringList itemTexts(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

ScratchDir::ScratchDir() : dir_(std::make_unique<QTemporaryDir>()) {
    // On failure QVERIFY2 records it and returns from the constructor, so the override below is
    // not set.
    QVERIFY2(dir_->isValid(), "cannot create a temporary folder");
    setExecutableDirForTesting(dir_->path());
}

ScratchDir::~ScratchDir() { setExecutableDirForTesting(QString()); }

QString ScratchDir::path() const { return dir_->path(); }

QString ScratchDir::file(const QString& name) const { return QDir(dir_->path()).filePath(name); }

QString ScratchDir::databaseFile() const {
    return file(QString::fromUtf16(schema::kDatabaseFileName));
}

void ScratchDir::writeSettings(const QString& databasePassword,
                               const QString& initialAdminPassword) const {
    QSettings ini(Settings::iniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("DatabasePassword"), databasePassword);
    ini.setValue(QStringLiteral("InitialAdminPassword"), initialAdminPassword);
    ini.setValue(QStringLiteral("SiteHost"), QStringLiteral("www.example.com"));
    ini.setValue(QStringLiteral("ContactLink"), QStringLiteral("https://www.example.com/contact"));
    // Writes the values out now, so that a reader opening the file afterwards finds them.
    ini.sync();
}

}  // namespace corvane::test
