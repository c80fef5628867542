// A child process for the kill tests: runs one whole-file operation on a
// folder's database and is killed at a random moment by the test.
//   safety_worker deleteall <database> <key>
//   safety_worker backup    <database> <key> <target> <password>
//   safety_worker restore   <database> <key> <backup> <password>
//   safety_worker autocopy  <database> <key>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

#include "AutoBackup.h"
#include "Backup.h"
#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Error.h"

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
