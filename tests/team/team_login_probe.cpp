// What the program does at a team log-in, from the command line, for the
// end-to-end test of scripts/team-server.sh: reads [Team] from the given
// Corvane.ini, logs in with the password on stdin and brings the schema up
// to date. Prints the outcome, or the message the user would see (exit 1).
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSchema.h"
#include "TeamSettings.h"

using namespace corvane::team;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: team_login_probe Corvane.ini < password\n";
        return 2;
    }
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    const QByteArray password = input.readLine().trimmed();
    try {
        const TeamSettings settings = TeamSettings::read(QString::fromLocal8Bit(argv[1]));
        TeamConnection connection(settings, password);
        switch (TeamSchema(connection).prepare()) {
            case TeamSchema::Outcome::Created:
                out << "created\n";
                break;
            case TeamSchema::Outcome::Upgraded:
                out << "upgraded\n";
                break;
            case TeamSchema::Outcome::UpToDate:
                out << "up to date\n";
                break;
        }
        return 0;
    } catch (const TeamError& error) {
        out << error.message() << '\n';
        return 1;
    }
}
