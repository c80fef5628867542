/*
 * Turns the window's menu commands into a close request or an opened web address, built on each
 * call from the session and the about tab, both held by reference and so required to outlive this
 * object.
 */
#include "WindowCommands.h"

#include <QWidget>

#include "AboutTab.h"
#include "Desktop.h"
#include "Session.h"

namespace corvane {

WindowCommands::WindowCommands(const Session& session, const AboutTab& about, QWidget* window)
    : QObject(window), session_(session), about_(about), window_(window) {
    setObjectName(QStringLiteral("windowCommands"));
}

// close() sends a close event, which the window can still refuse.
void WindowCommands::exitProgram() { window_->close(); }

QString WindowCommands::updatePageAddress() const {
    return QStringLiteral("http://") + session_.siteHost + QStringLiteral("/?v=") +
           session_.productId + about_.version();
}

void WindowCommands::openUpdatePage() { openAddress(updatePageAddress()); }

void WindowCommands::openCustomizationPage() { openAddress(session_.contactLink); }

}  // namespace corvane
