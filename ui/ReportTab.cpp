/*
 * Builds a tab page holding a read-only text box and offers calls to show it, clear it and add
 * lines. Text gathers line by line until clear() is called.
 */
#include "ReportTab.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "LayoutSizes.h"

namespace corvane {

// The tab widget owns this object as its parent and takes over the page through addTab(), so
// nothing is deleted here.
ReportTab::ReportTab(QTabWidget* pages) : QObject(pages), pages_(pages) {
    setObjectName(QStringLiteral("reportTab"));
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("TabSheet3"));
    pages->addTab(page_, QStringLiteral("数据库信息"));

    QGroupBox* frame = layout::addFrame(page_, "GroupBox3");
    auto* sheetLayout = new QVBoxLayout(page_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(frame);

    report_ = new QPlainTextEdit(frame);
    report_->setObjectName(QStringLiteral("Memo1"));
    report_->setAccessibleName(QStringLiteral("数据库信息"));
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setReadOnly(true);
    // Has to come after setReadOnly(), which sets the interaction flags itself and would overwrite
    // these.
    report_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report_->setTabChangesFocus(true);
    auto* frameLayout = new QVBoxLayout(frame);
    const int margin = layout::kFrameMargin;
    frameLayout->setContentsMargins(margin, margin, margin, margin);
    frameLayout->addWidget(report_);
}

void ReportTab::bringToFront() { pages_->setCurrentWidget(page_); }

void ReportTab::clear() { report_->clear(); }

// Each call starts a new paragraph, so the line needs no line break of its own.
void ReportTab::appendLine(const QString& line) { report_->appendPlainText(line); }

void ReportTab::appendLines(const QStringList& lines) {
    for (const QString& line : lines) report_->appendPlainText(line);
}

}  // namespace corvane
