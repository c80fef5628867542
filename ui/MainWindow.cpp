/*
 * Carries the main window's life after it is built: it passes calls on to the parts, restores and
 * saves the layout, starts and stops the index build, and keeps the frame on the screen. The
 * layout is saved only after restoreWindowLayout() has run, since that call sets the flag the save
 * looks at. Tearing down follows a fixed order because the grid and the lists depend on the
 * session.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "AboutTab.h"
#include "ControlText.h"
#include "CustomerGrid.h"
#include "EnterKeyRule.h"
#include "SearchIndex.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "StatusPanels.h"
#include "WindowSettings.h"

namespace corvane {

MainWindow::~MainWindow() {
    status_->stopClock();
    // The grid's model reads the list, and the lists run on the session's
    // connections: model, lists, connections, in that order.
    grid_->releaseList();
    // Deleted by hand, so that it goes after the grid has let go of the list and before the base
    // class deletes the child widgets.
    delete session_;
    session_ = nullptr;
}

QString MainWindow::controlText(QWidget* control) const { return corvane::controlText(control); }

void MainWindow::setControlText(QWidget* control, const QString& text) {
    corvane::setControlText(control, text);
}

void MainWindow::setPanelText(int index, const QString& text) { status_->setText(index, text); }

QString MainWindow::panelText(int index) const { return status_->text(index); }

Query* MainWindow::customerList() const { return session_->customerList(); }

Query* MainWindow::adminList() const { return session_->adminList(); }

Connection& MainWindow::customerConnection() { return session_->customerConnection(); }

Connection& MainWindow::adminConnection() { return session_->adminConnection(); }

CustomerListModel* MainWindow::customerModel() const { return grid_->model(); }

CustomerListModel* MainWindow::adminModel() const { return session_->adminModel(); }

CustomerFilter* MainWindow::customerFilter() const { return grid_->filter(); }

void MainWindow::selectTab(int index) { pages_->setCurrentIndex(index); }

void MainWindow::makeDefaultButton(QPushButton* button) { enterRule_->makeDefaultButton(button); }

QPushButton* MainWindow::defaultButton() const { return enterRule_->defaultButton(); }

void MainWindow::setLinks(const QString& siteHost, const QString& contactLink) {
    session_->siteHost = siteHost;
    session_->contactLink = contactLink;
    about_->setSiteHost(siteHost);
}

QString MainWindow::siteHost() const { return session_->siteHost; }

QString MainWindow::contactLink() const { return session_->contactLink; }

void MainWindow::restoreWindowLayout() {
    // Set before the early returns below, so that a start with nothing remembered still saves its
    // layout on closing.
    remembersLayout_ = true;
    grid_->setColumnWidths(WindowSettings::columnWidths());
    // Only where it still fits on a screen: a screen may have gone since.
    const QRect remembered = WindowSettings::windowGeometry();
    if (remembered.isEmpty() || remembered.width() < minimumWidth() ||
        remembered.height() < minimumHeight())
        return;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The whole rectangle must lie on one screen. On a 1920 wide area, a window 875 wide
        // remembered at x = 1500 would end at 2374, so it keeps the place it already has.
        if (screen->availableGeometry().contains(remembered)) {
            setGeometry(remembered);
            return;
        }
    }
}

void MainWindow::saveWindowLayout() {
    if (!remembersLayout_) return;
    // geometry() leaves out the frame, just as setGeometry() does when restoring; with the frame
    // counted in, the window would grow at each start.
    WindowSettings::setWindowGeometry(geometry());
    WindowSettings::setColumnWidths(grid_->columnWidths());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveWindowLayout();
    // A build stopped here goes on at the next start.
    session_->indexBuild()->stop();
    QMainWindow::closeEvent(event);
}

void MainWindow::buildSearchIndexInBackground() {
    Connection& connection = session_->customerConnection();
    if (search::indexState(connection) == search::IndexState::Current) return;
    session_->indexBuild()->start(session_->databaseFile, session_->databasePassword);
    // Shown at once, so the status bar has a text before the first progress signal arrives.
    status_->setBackgroundText(SearchIndexBuild::progressText(0));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame's size is known once the window is shown (and, with some
    // window managers, a moment later).
    keepOnScreen();
    QTimer::singleShot(0, this, &MainWindow::keepOnScreen);
}

void MainWindow::keepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen || isMaximized() || isFullScreen()) return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (area.contains(frame)) return;
    const QSize decoration = frame.size() - geometry().size();
    // The screen limits the size, but the minimum size has the last word. With a 1366 x 728 area
    // and 16 x 39 of decoration, the client area gets at most 1350 x 689.
    const QSize fitting = size().boundedTo(area.size() - decoration).expandedTo(minimumSize());
    if (fitting != size()) resize(fitting);
    frame = frameGeometry();
    // right() is the last pixel inside, hence the + 1. The inner qMax keeps the bounds in order
    // when the frame is wider than the area; the left edge then stays visible.
    frame.moveLeft(
        qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(
        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

void MainWindow::hideMainFormAndTerminate() {
    mainFormHidden_ = true;
    status_->stopClock();
    close();
}

}  // namespace corvane
