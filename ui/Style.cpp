#include "Style.h"

#include <QApplication>
#include <QFile>
#include <QProxyStyle>
#include <QStyleFactory>

#include "Dialogs.h"

// The style sheets live in this static library: register them before use.
static void registerStyleResources() { Q_INIT_RESOURCE(styles); }

namespace corvane {

namespace {

// Fusion draws what the sheet leaves alone; Alt alone reaches the menu bar,
// as the desktop's menu keys do.
class BaseStyle : public QProxyStyle {
public:
    BaseStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

bool trySetStyle(QApplication& app, const QString& name) {
    registerStyleResources();
    QFile sheet(QStringLiteral(":/styles/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        messageBox(nullptr, QStringLiteral("Style '%1' not found").arg(name), applicationTitle(),
                   BoxIcon::Critical, QMessageBox::Close, QMessageBox::Close);
        return false;
    }
    QApplication::setStyle(new BaseStyle);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

}  // namespace corvane
