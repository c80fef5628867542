#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "OwnFiles.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvane {

// 备份数据库: the backup file (a name with the date and time, in the folder
// last used) and the backup password, typed twice, masked, not too simple
// (BackupPasswordRules). 确定 only closes the dialog when all of that holds,
// the file is none of the program's own, and an existing file may be
// replaced (是).
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    BackupDialog(const QString& initialFile, OwnFiles ownFiles,
                 std::optional<QString> adminPasswordHash, QWidget* parent = nullptr);

    QString file() const;
    QString password() const;

    void accept() override;

private:
    void browse();

    QLineEdit* file_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* problem_ = nullptr;
    OwnFiles ownFiles_;
    std::optional<QString> adminPasswordHash_;
};

// 从备份恢复: a backup file and its password, or one of the automatic copies,
// which need no password. Restoring to the team server, there are no
// automatic copies and nothing is kept beside a file.
class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    enum class Target { DatabaseFile, TeamServer };
    RestoreDialog(const QStringList& automaticCopies, const QString& initialFolder,
                  QWidget* parent = nullptr, Target target = Target::DatabaseFile);

    QString file() const;
    QString password() const;
    // True when the chosen file is one of the automatic copies.
    bool automaticCopyChosen() const;

    void accept() override;

private:
    void browse();
    void copyChosen();

    QListWidget* copies_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* problem_ = nullptr;
    QString folder_;
};

}  // namespace corvane
