#include "ErrorHandler.h"

#include "Dialogs.h"
#include "EngineFailure.h"
#include "Error.h"

namespace corvane {

void reportException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StoreError& e) {
        // The engine's common failures are explained first; its own words
        // follow on a second line for whoever has to look further.
        // (A full disk is raised in those words already.)
        const QString explanation = engineFailureExplanation(e.code());
        showErrorMessage(explanation.isEmpty() || e.message().startsWith(explanation)
                             ? e.message()
                             : explanation + QLatin1Char('\n') + e.message());
    } catch (const Error& e) {
        showErrorMessage(e.message());
    } catch (const std::exception& e) {
        showErrorMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorMessage(QStringLiteral("未知错误"));
    }
}

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CorvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return true;
    }
}

}  // namespace corvane
