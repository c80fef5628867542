/*
 * Parses an address leniently and hands it to the desktop, or only records it under a script.
 */
#include "Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "ModalScript.h"

namespace corvane {

void openAddress(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (ModalScript::active()) {
        ModalScript::recordOpenUrl(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

}  // namespace corvane
