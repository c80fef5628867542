#include "MainWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "CustomerListModel.h"
#include "Query.h"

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
    if (index >= 0 && index < 3) panels_[index]->setText(text);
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

void MainWindow::hideMainFormAndTerminate() {
    mainFormHidden_ = true;
    clockTimer_->stop();
    close();
}

}  // namespace corvane
