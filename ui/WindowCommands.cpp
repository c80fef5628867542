// The window's own commands: the search box's default button, the clock,
// 退出, and the two outside addresses.
#include <QDateTime>

#include "Desktop.h"
#include "MainWindow.h"
#include "SessionValues.h"

namespace corvane {

void MainWindow::searchKeyTyped(QChar /*key*/) { makeDefaultButton(searchButton_); }

void MainWindow::exitProgram() { close(); }

QString MainWindow::updatePageAddress() const {
    return QStringLiteral("http://") + siteHost_ + QStringLiteral("/?v=") +
           sessionValues().ProductId + controlText(versionEdit_);
}

void MainWindow::openUpdatePage() { openAddress(updatePageAddress()); }

void MainWindow::openCustomizationPage() { openAddress(contactLink_); }

void MainWindow::updateClock() {
    setPanelText(2, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace corvane
