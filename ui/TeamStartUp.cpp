// The log-in of team mode: [Team] in Corvane.ini names a PostgreSQL server
// that holds the customers of several colleagues; the file is not opened.
#include <QAction>
#include <QMenu>
#include <exception>
#include <optional>

#include "BackgroundWork.h"
#include "ColleaguesDialog.h"
#include "CustomerGrid.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "FollowUpCommands.h"
#include "MainMenus.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "PromptForText.h"
#include "Session.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "TeamColleagues.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamListingEngine.h"
#include "TeamLiveList.h"
#include "TeamLogIn.h"
#include "TeamSchema.h"
#include "TeamSearchFill.h"
#include "TeamSettings.h"

namespace corvane {

namespace {

// Records another program wrote (psql, a script) have no search terms or
// sort keys yet: every filter and sort would read and check them. They are
// written now, on a connection of their own, with a progress dialog that
// shows when it takes a while; 取消 leaves the rest for the next log-in.
void fillMissingSearchColumns(Session& session, QWidget* owner) {
    const qint64 missing = team::countMissingSearchColumns(*session.teamConnection());
    if (missing == 0) return;
    const std::unique_ptr<team::TeamConnection> work = session.openTeamWorkConnection();
    runInBackground(
        owner, QStringLiteral("正在为其他程序写入的客户准备检索…"),
        [&](WorkProgress& progress) { team::fillAllSearchColumns(*work, missing, progress); });
}

}  // namespace

bool MainWindow::teamConfigured() { return team::TeamSettings::present(Settings::iniPath()); }

void MainWindow::startTeamSession() {
    std::unique_ptr<team::TeamConnection> connection;
    std::optional<team::TeamSettings> settings;
    QByteArray password;
    try {
        const InstallSettings installed = Settings::read();
        setLinks(installed.siteHost, installed.contactLink);
        settings = team::TeamSettings::read(Settings::iniPath());
        // The user's own password on the server; it goes to libpq in memory
        // only. 取消 ends the program as a wrong password does.
        QString entry;
        if (!PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry,
                           QLatin1Char('*'))) {
            showMessage(QStringLiteral("密码验证错误."));
        } else {
            password = entry.toUtf8();
            connection = connectToTeamServer(*settings, password);
            // Made by the first administrator's log-in, upgraded by a newer
            // program; a database holding anything else is refused.
            team::TeamSchema(*connection).prepare();
        }
    } catch (const Error& error) {
        // "密码验证错误." for a refused password, the reason otherwise.
        showMessage(error.message());
        connection.reset();
    } catch (...) {
        reportException(std::current_exception());
        connection.reset();
    }
    if (!connection) {
        hideMainFormAndTerminate();
        return;
    }

    const QString caption = teamCaption(*connection);
    team::TeamConnection& server = *connection;
    session_->useTeam(std::move(connection), caption, *settings, password);
    session_->customerList()->setEngine(std::make_unique<team::TeamListingEngine>(server));
    setWindowTitle(windowTitle() + QStringLiteral(" — ") + caption);
    restoreWindowLayout();
    keepFileCommandsAway();
    guarded([this] { fillMissingSearchColumns(*session_, this); });
    guarded([this, &server, &caption] {
        grid_->showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
        status_->setText(1, caption);
        new TeamLiveList(server, *grid_, *status_, this);
    });
    // Then panel 1 says who is due today, as after a log-in to the file.
    if (session_->customerList()->isOpen()) guarded([this] { followUps_->showDueNotice(); });
}

void MainWindow::keepFileCommandsAway() {
    // What works on the file alone is not offered on the server, by the
    // items' object names.
    const QStringList fileOnly = {
        // 上传到团队服务器…: the team is already on one.
        QStringLiteral("UploadToTeam"),
    };
    for (QAction* action : findChildren<QAction*>())
        if (fileOnly.contains(action->objectName())) action->setEnabled(false);
    // Who may log in: the administrator's; the server refuses anyone else.
    QAction* colleagues = menus_->toolsMenu()->addAction(QStringLiteral("团队成员…"));
    colleagues->setObjectName(QStringLiteral("TeamColleagues"));
    connect(colleagues, &QAction::triggered, this, [this] {
        guarded([this] {
            team::TeamConnection& server = *session_->teamConnection();
            team::TeamColleagues list(server);
            ColleaguesDialog dialog(list, server.user(), this);
            ModalScript::execDialog(dialog);
        });
    });
}

}  // namespace corvane
