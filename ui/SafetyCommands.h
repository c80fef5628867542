#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QThread;
class QWidget;

namespace corvane {

class Connection;
class Session;
class StatusPanels;
class WorkProgress;

// The safety net of the customer list, under 工具: the recycle bin, backups
// with a password of their own, restore, and the automatic daily copies
// written after a log-in. The deletions of the window go through here too,
// so that every deleted record lands in the bin.
class SafetyCommands : public QObject {
    Q_OBJECT
public:
    // Adds 回收站…, 备份数据库… and 从备份恢复… to `tools`; dialogs open over
    // `owner`.
    SafetyCommands(Session& session, QMenu* tools, StatusPanels& status, QWidget* owner);
    ~SafetyCommands() override;

    // 删除数据库所有信息, after the question: every record goes into the bin,
    // with a progress dialog past half a second. False when the user stopped
    // it (nothing changed).
    bool deleteAll();

    // After a log-in: writes an automatic copy in the background when the
    // newest one is more than a day old. Never in team mode: there is no file.
    void startAutomaticCopy();
    bool automaticCopyRunning() const;
    // Waits for a running automatic copy; with `stop`, asks it to stop first.
    void waitForAutomaticCopy(bool stop = false);

    static QString movedToBinText();

signals:
    // A restore replaced the database file (or tried to): the window lists
    // the customers anew.
    void databaseReplaced();
    // The automatic copy is written (or gave up).
    void automaticCopyEnded();

public slots:
    void openRecycleBin();
    void backupDatabase();
    void restoreFromBackup();

private:
    QString databaseFile() const;
    QString databasePassword() const;
    QString lastBackupFolder() const;
    void rememberBackupFolder(const QString& file);
    void relistAfterRestore();
    void forgetStaleInitialPassword();
    // The same commands on the team server.
    void backupTeam();
    void restoreTeam();

    Session& session_;
    StatusPanels& status_;
    QWidget* owner_;
    QAction* binAction_ = nullptr;
    QAction* backupAction_ = nullptr;
    QAction* restoreAction_ = nullptr;
    std::unique_ptr<QThread> copyThread_;
    std::unique_ptr<Connection> copySource_;  // opened and closed on this thread
    std::unique_ptr<WorkProgress> copyProgress_;
    QString copyError_;
};

}  // namespace corvane
