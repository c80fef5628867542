/*
 * Adds a menu action that copies the local customer data to a team server. One run asks for
 * address, user and password, connects, prepares the schema, uploads with progress and reports the
 * counts. The order matters: the tables must be in place before the upload, and leaving any prompt
 * ends the run before a connection is made. The session's own connection is only the source; the
 * server connection lives just for this run.
 */
#include "TeamUploadCommand.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "Dialogs.h"
#include "ErrorHandler.h"
#include "ProgressReporter.h"
#include "PromptForText.h"
#include "Session.h"
#include "Settings.h"
#include "TeamConnection.h"
#include "TeamLogIn.h"
#include "TeamSchema.h"
#include "TeamSettings.h"
#include "TeamUpload.h"

namespace corvane {

TeamUploadCommand::TeamUploadCommand(Session& session, QMenu* tools, QWidget* window)
    : QObject(window), session_(session), window_(window) {
    setObjectName(QStringLiteral("teamUploadCommand"));
    action_ = tools->addAction(QStringLiteral("上传到团队服务器…"));
    action_->setObjectName(QStringLiteral("UploadToTeam"));
    connect(action_, &QAction::triggered, this, [this] { guarded([this] { upload(); }); });
}

void TeamUploadCommand::upload() {
    const QString caption = QStringLiteral("上传到团队服务器");
    QString server;
    // A cancelled prompt and a blank entry both end the command quietly.
    if (!PromptForText(caption,
                       QStringLiteral("团队服务器地址，例如 postgresql://服务器名/corvane"), server,
                       QLatin1Char('n')) ||
        server.trimmed().isEmpty())
        return;
    QString user;
    if (!PromptForText(caption, QStringLiteral("团队服务器上的登录名（管理员）"), user,
                       QLatin1Char('n')) ||
        user.trimmed().isEmpty())
        return;
    // The address is checked as [Team] would be: a server on the network only
    // with its certificate verified.
    const team::TeamSettings settings = team::TeamSettings::fromValues(
        server.trimmed(), user.trimmed(), QString(), QFileInfo(Settings::iniPath()).path());
    QString password;
    if (!PromptForText(caption, QStringLiteral("%1 的密码").arg(user.trimmed()), password,
                       QLatin1Char('*')))
        return;
    const std::unique_ptr<team::TeamConnection> connection =
        connectToTeamServer(settings, password.toUtf8());
    password.clear();
    // A new team database gets Corvane's tables from its administrator.
    team::TeamSchema(*connection).prepare();

    // Stays empty when the upload was cancelled, which is how the code below tells that from an
    // upload of zero records.
    std::optional<team::UploadCounts> counts;
    {
        // The inner scope destroys the progress reporter before either message box opens.
        ProgressReporter progress(window_, caption, QStringLiteral("正在上传客户资料……"));
        counts = team::uploadToTeam(
            session_.customerConnection(), *connection,
            [&progress](qint64 done, qint64 total) { return progress.advance(done, total); });
    }
    if (!counts) {
        showMessage(QStringLiteral("上传已取消，团队服务器上没有留下任何资料。"));
        return;
    }
    QString said = QStringLiteral("已上传到团队服务器：客户 %1 位，跟进记录 %2 条，回收站 %3 条。")
                       .arg(counts->customers)
                       .arg(counts->followUps)
                       .arg(counts->binned);
    // Mentioned only when there are some, so the usual message stays short.
    if (counts->orphanedFollowUps > 0)
        said += QStringLiteral("\n另有 %1 条跟进记录所属的客户已不存在，没有上传。")
                    .arg(counts->orphanedFollowUps);
    // The three strings go into a single arg call, which replaces all markers in one pass: a "%2"
    // inside the ini path would stay as text. Chained calls, as used for the counts above, suit
    // numbers, which can't contain markers.
    said += QStringLiteral(
                "\n本机的数据库文件没有改动。\n\n要改用团队服务器，请在 %1 中加入下面几行，"
                "然后重新启动本程序：\n[Team]\nServer=%2\nUser=%3")
                .arg(Settings::iniPath(), settings.server(), settings.user());
    showMessage(said);
}

}  // namespace corvane
