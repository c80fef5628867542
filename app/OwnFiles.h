#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The files Corvane itself works with: the database and its journal,
// Corvane.ini, the lock file, the executable and everything in the folder of
// the automatic copies. Whatever the user names as a file to save (a backup,
// an export) is checked here first: writing over one of them would lose the
// data or its key for good.
class OwnFiles {
public:
    OwnFiles(QStringList files, QString copiesFolder);
    // The running program's own files, beside its executable.
    static OwnFiles ofThisProgram();

    // Whether `target` is one of the files, by its path or by the file behind
    // it (a link, another name of the same file, a second path to the
    // folder of the copies).
    bool contains(const QString& target) const;

    // "不能保存到 Corvane 自己正在使用的文件：<name>" for a refused target.
    static QString refusal(const QString& target);
    // "<name> 已存在，要替换它吗？"
    static QString replaceQuestion(const QString& target);

private:
    QStringList files_;
    QString copiesFolder_;
};

}  // namespace corvane
