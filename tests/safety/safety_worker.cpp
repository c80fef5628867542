// A child process for the kill tests: runs one whole-file operation on a
// folder's database and is killed at a random moment by the test.
//   safety_worker deleteall <database> <key>
//   safety_worker backup    <database> <key> <target> <password>
//   safety_worker restore   <database> <key> <backup> <password>
//   safety_worker autocopy  <database> <key>
//   safety_worker compact   <database> <key>
//   safety_worker changed   <database> <key>   (a change made, then waits)
//   safety_worker changing  <database> <key>   (waits inside a change)
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

#include "AutoBackup.h"
#include "Backup.h"
#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Error.h"
#include "Maintenance.h"

using namespace corvane;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    const QString op = args[1];
    const QString database = args[2];
    const QString key = args[3];
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        if (op == QLatin1String("deleteall")) {
            Connection c;
            configureConnection(c, database, key);
            deleteAllCustomers(c.handle());
        } else if (op == QLatin1String("backup") && args.size() == 6) {
            backup::writeBackup(database, key, args[4], args[5]);
        } else if (op == QLatin1String("restore") && args.size() == 6) {
            backup::restoreBackup(args[4], args[5].toUtf8(), database, key);
        } else if (op == QLatin1String("changed") || op == QLatin1String("changing")) {
            Connection c;
            configureConnection(c, database, key);
            // A small cache makes the change reach the file before its end,
            // as a large one does: then only the journal can undo it.
            c.execSQL(QStringLiteral("PRAGMA cache_size = 8"));
            c.execSQL(QStringLiteral("BEGIN IMMEDIATE"));
            c.execSQL(QStringLiteral("UPDATE MyTable SET 备注 = hex(randomblob(1500))"));
            if (op == QLatin1String("changed")) c.execSQL(QStringLiteral("COMMIT"));
            std::printf("waiting\n");
            std::fflush(stdout);
            QThread::sleep(600);
        } else if (op == QLatin1String("compact")) {
            sweepDatabase(database, key);
        } else if (op == QLatin1String("autocopy")) {
            autobackup::writeCopy(database, key, QDateTime::currentDateTime());
        } else {
            return 2;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
