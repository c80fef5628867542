#include "MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "CustomerFilter.h"
#include "CustomerListModel.h"
#include "GridColumns.h"
#include "Query.h"
#include "SafetyCommands.h"
#include "TextLengthLimits.h"
#include "WindowSettings.h"

namespace corvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    buildWindowFrame();
    buildEditingPanel();
    buildButtonBar();
    buildGrid();
    buildReportTab();
    buildAboutTab();
    buildStatusBar();
    buildMenus();
    buildComponents();
    buildTabOrder();
    connectHandlers();
    installKeyboardRules();
    liftTextLengthLimits(this);
    // After the keyboard rules: the filter box takes its own Enter and Escape.
    customerFilter_ = new CustomerFilter(
        filterBox_, grid_, customerList_, &customerConnection_,
        [this](int panel, const QString& text) { setPanelText(panel, text); }, this);
    safety_ = new SafetyCommands(this);

    pages_->setCurrentIndex(0);
    // Typing starts in the customer's name once the window is active.
    customerNameEdit_->setFocus();
    placeOnScreen();

    clockTimer_->start();
}

MainWindow::~MainWindow() {
    clockTimer_->stop();
    // The grid's models read the datasets, and the datasets run on the
    // connections, which are members and go first otherwise.
    grid_->setModel(nullptr);
    delete customerModel_;
    delete adminModel_;
    delete customerList_;
    delete adminList_;
}

QString MainWindow::controlText(QWidget* control) const {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QString text = memo->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return QString();
}

void MainWindow::setControlText(QWidget* control, const QString& text) {
    // A box shows its text from the first character: a long company name is
    // read by its start, not by its end.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
        if (QLineEdit* edit = combo->lineEdit()) edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memo->setPlainText(plain);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

void MainWindow::setPanelText(int index, const QString& text) {
    if (index < 0 || index >= 3) return;
    QLabel* panel = panels_[index];
    panel->setText(text);
    if (index != 1) return;
    // Panel 1 grows for a long notice, as far as the clock leaves room.
    const QFontMetrics metrics = panel->fontMetrics();
    const int frame = panel->width() - panel->contentsRect().width();
    const int needed = metrics.horizontalAdvance(text) + frame + 2 * panel->margin() + 4;
    const int clock = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + frame + 24;
    const int room = statusBar_->width() - panels_[0]->width() - clock;
    panel->setFixedWidth(std::max(kNoticePanelWidth, std::min(needed, room)));
}

QString MainWindow::panelText(int index) const {
    return index >= 0 && index < 3 ? panels_[index]->text() : QString();
}

void MainWindow::selectTab(int index) { pages_->setCurrentIndex(index); }

void MainWindow::clearReport() { databaseReport_->clear(); }

void MainWindow::appendReportLine(const QString& line) { databaseReport_->appendPlainText(line); }

void MainWindow::appendReportLines(const QStringList& lines) {
    for (const QString& line : lines) databaseReport_->appendPlainText(line);
}

void MainWindow::makeDefaultButton(QPushButton* button) {
    if (defaultButton_ == button) return;
    if (defaultButton_) defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) button->setDefault(true);
}

QPushButton* MainWindow::defaultButton() const { return defaultButton_; }

void MainWindow::setLinks(const QString& siteHostValue, const QString& contactLinkValue) {
    siteHost_ = siteHostValue;
    contactLink_ = contactLinkValue;
    setSiteHost(siteHostValue);
}

void MainWindow::setSiteHost(const QString& host) {
    siteHostLabel_->setText(host);
    siteHostLabel_->adjustSize();
}

void MainWindow::restoreWindowLayout() {
    remembersLayout_ = true;
    gridColumns_->setUserWidths(WindowSettings::columnWidths());
    // Only where it still fits on a screen: a screen may have gone since.
    const QRect remembered = WindowSettings::windowGeometry();
    if (remembered.isEmpty() || remembered.width() < minimumWidth() ||
        remembered.height() < minimumHeight())
        return;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(remembered)) {
            setGeometry(remembered);
            return;
        }
    }
}

void MainWindow::saveWindowLayout() {
    if (!remembersLayout_) return;
    WindowSettings::setWindowGeometry(geometry());
    WindowSettings::setColumnWidths(gridColumns_->userWidths());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveWindowLayout();
    QMainWindow::closeEvent(event);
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
    const QSize fitting = size().boundedTo(area.size() - decoration).expandedTo(minimumSize());
    if (fitting != size()) resize(fitting);
    frame = frameGeometry();
    frame.moveLeft(
        qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(
        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

void MainWindow::hideMainFormAndTerminate() {
    mainFormHidden_ = true;
    clockTimer_->stop();
    close();
}

}  // namespace corvane
