#include "AdminCommands.h"

#include <QCoreApplication>
#include <QWidget>
#include <optional>

#include "AdminPassword.h"
#include "Database.h"
#include "Dialogs.h"
#include "PasswordRetryDelay.h"
#include "PromptForText.h"
#include "Session.h"
#include "Settings.h"
#include "TeamColleagues.h"
#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamLogIn.h"
#include "TeamSettings.h"

namespace corvane {

namespace {

// The new password, asked once the present one was accepted; nothing when
// the user cancelled or gave none (an empty password would let anyone in).
std::optional<QString> askNewPassword() {
    QString entry;
    if (!PromptForText(QStringLiteral("更改密码"), QStringLiteral("输入新管理密码"), entry,
                       QLatin1Char('n')))
        return std::nullopt;
    if (entry.isEmpty()) {
        showMessage(QStringLiteral("新管理密码不能为空，密码没有修改。"));
        return std::nullopt;
    }
    return entry;
}

}  // namespace

AdminCommands::AdminCommands(Session& session, QWidget* window)
    : QObject(window), session_(session), window_(window) {
    setObjectName(QStringLiteral("adminCommands"));
}

void AdminCommands::changeAdminPassword() {
    if (session_.isTeam()) {
        changeTeamPassword();
        return;
    }
    Connection& admin = session_.adminConnection();
    configureConnection(admin, session_.databaseFile, session_.databasePassword);
    const std::optional<QString> stored = readAdminPassword(admin);

    // After refused entries the prompt comes only after a growing wait.
    PasswordRetryDelay& delay = PasswordRetryDelay::forPasswordChange();
    if (!delay.waitBeforePrompt()) return;
    QString entry;
    // 取消 ends the command silently, whatever the stored password is.
    if (!PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry,
                       QLatin1Char('*')))
        return;
    // An empty entry ends the command silently, unless the stored password is
    // itself empty: then it is checked like any other, so that an empty
    // password can always be changed again.
    const bool verified = verifyAdminPassword(stored, entry);
    if (entry.isEmpty() && !verified) return;
    if (!verified) {
        delay.refused();
        showMessage(QStringLiteral("管理密码验证失败,您无权修改密码."));
        return;
    }
    delay.accepted();

    const std::optional<QString> chosen = askNewPassword();
    if (!chosen) return;
    writeAdminPassword(admin, hashAdminPassword(*chosen));
    // The initial password opens nothing any more: it leaves Corvane.ini.
    Settings::forgetInitialAdminPassword();
    showMessage(QStringLiteral("密码修改成功,请重启登录"));
    window_->close();
    QCoreApplication::quit();
}

void AdminCommands::changeTeamPassword() {
    PasswordRetryDelay& delay = PasswordRetryDelay::forPasswordChange();
    if (!delay.waitBeforePrompt()) return;
    QString entry;
    if (!PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry,
                       QLatin1Char('*')) ||
        entry.isEmpty())
        return;
    // The server checks the present password: a log-in of its own with it.
    try {
        connectToTeamServer(team::TeamSettings::read(Settings::iniPath()), entry.toUtf8());
    } catch (const team::TeamError& error) {
        if (error.kind() != team::TeamError::Kind::WrongPassword) throw;
        delay.refused();
        showMessage(QStringLiteral("管理密码验证失败,您无权修改密码."));
        return;
    }
    delay.accepted();
    const std::optional<QString> chosen = askNewPassword();
    if (!chosen) return;
    // Only its SCRAM verifier reaches the server.
    team::TeamColleagues(*session_.teamConnection()).changeOwnPassword(chosen->toUtf8());
    showMessage(QStringLiteral("密码修改成功,请重启登录"));
    window_->close();
    QCoreApplication::quit();
}

}  // namespace corvane
