#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace corvane {

class AboutTab;
class Session;

// 退出, and the two outside addresses under 关于: 软件更新 (the update page)
// and 功能订制 (the chat link).
class WindowCommands : public QObject {
    Q_OBJECT
public:
    WindowCommands(const Session& session, const AboutTab& about, QWidget* window);

    void exitProgram();
    void openUpdatePage();
    void openCustomizationPage();

    QString updatePageAddress() const;

private:
    const Session& session_;
    const AboutTab& about_;
    QWidget* window_;
};

}  // namespace corvane
