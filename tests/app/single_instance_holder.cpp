// Takes the single-instance guard in the folder given as argument, says so on
// stdout, and waits to be killed.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "SingleInstance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    corvane::SingleInstanceGuard guard(QStringLiteral("Corvane"), app.arguments().value(1));
    std::printf("%s\n", guard.outcome() == corvane::SingleInstanceGuard::Outcome::Acquired
                            ? "acquired"
                            : "refused");
    std::fflush(stdout);
    for (;;) pause();
}
