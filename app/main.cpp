// Corvane's entry: one instance per installation at a time, then the main window.
#include "ApplicationIcon.h"
#include "BusyPointer.h"
#include "ComboWheelRule.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "MainWindow.h"
#include "ProcessHardening.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "Style.h"
#include "Translations.h"

int main(int argc, char** argv) {
    using namespace corvane;
    // Before anything holds a secret.
    disableCoreDumps();

    // The program takes no options: Qt's own (-style, -reverse, -platform …)
    // are not honoured either, so only the program's name reaches Qt.
    (void)argc;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    CorvaneApplication app(qtArgc, qtArgv);
    keepToolkitSettingsOutOfHome();
    setApplicationTitle(QStringLiteral("Corvane"));
    installApplicationIcon();
    installChineseTranslations(app);

    // The guard belongs to the folder of the database file. Kept for the
    // whole life of the process; the system drops it at the end.
    static SingleInstanceGuard guard(QStringLiteral("Corvane"), executableDir());
    switch (guard.outcome()) {
        case SingleInstanceGuard::Outcome::Acquired:
            break;
        case SingleInstanceGuard::Outcome::AlreadyRunning:
            return 0;
        case SingleInstanceGuard::Outcome::HeldByOther:
        case SingleInstanceGuard::Outcome::Unavailable:
            showErrorMessage(guard.problem());
            return 1;
    }

    trySetStyle(app, QStringLiteral("Sapphire Kamri"));
    installBusyPointer();
    installComboWheelRule(app);

    MainWindow form;
    form.startUp();
    if (!form.mainFormHidden()) {
        form.show();
        app.exec();
    }
    return 0;
}
