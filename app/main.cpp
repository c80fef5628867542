// Corvane's entry: one instance at a time, then the main window.
#include "ApplicationIcon.h"
#include "BusyPointer.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "Style.h"
#include "Translations.h"

int main(int argc, char** argv) {
    using namespace corvane;
    // Kept for the whole life of the process; the system drops it at the end.
    static SingleInstanceGuard guard(QStringLiteral("Corvane"));
    if (guard.outcome() != SingleInstanceGuard::Outcome::Acquired) return 0;

    // The program takes no options: Qt's own (-style, -reverse, -platform …)
    // are not honoured either, so only the program's name reaches Qt.
    (void)argc;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    CorvaneApplication app(qtArgc, qtArgv);
    setApplicationTitle(QStringLiteral("Corvane"));
    installApplicationIcon();
    installChineseTranslations(app);
    trySetStyle(app, QStringLiteral("Sapphire Kamri"));
    installBusyPointer();

    MainWindow form;
    form.startUp();
    if (!form.mainFormHidden()) {
        form.show();
        app.exec();
    }
    return 0;
}
