#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace corvane {

// The 关于 tab (TabSheet2): the update site (Label7) and the version
// (Edit_SoftVer, hidden; part of the caption and of the update address).
class AboutTab : public QObject {
    Q_OBJECT
public:
    // Adds the tab to `pages`.
    explicit AboutTab(QTabWidget* pages);

    QString version() const;
    void setSiteHost(const QString& host);

private:
    QLabel* siteHostLabel_ = nullptr;
    QLineEdit* versionEdit_ = nullptr;
};

}  // namespace corvane
