/*
 * Builds the tab page and keeps hold of the widgets needed later. The version is read back from a
 * hidden line edit, and the host label stays empty until a host is set.
 */
#include "AboutTab.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "ControlText.h"
#include "LayoutSizes.h"

namespace corvane {

AboutTab::AboutTab(QTabWidget* pages) : QObject(pages) {
    setObjectName(QStringLiteral("aboutTab"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    pages->addTab(page, QStringLiteral("关于"));

    siteHostLabel_ = new QLabel(page);
    siteHostLabel_->setObjectName(QStringLiteral("Label7"));
    siteHostLabel_->setFont(layout::windowFont(14));
    siteHostLabel_->move(352, 205);

    versionEdit_ = new QLineEdit(QStringLiteral("1.0"), page);
    versionEdit_->setObjectName(QStringLiteral("Edit_SoftVer"));
    versionEdit_->setGeometry(56, 184, layout::kBoxWidth, layout::kBoxHeight);
    versionEdit_->setAccessibleName(QStringLiteral("版本"));
    versionEdit_->hide();
}

QString AboutTab::version() const { return controlText(versionEdit_); }

void AboutTab::setSiteHost(const QString& host) {
    siteHostLabel_->setText(host);
    // The label is placed by hand, outside any layout, so nothing else resizes it: without this
    // call a longer host would be cut off.
    siteHostLabel_->adjustSize();
}

}  // namespace corvane
