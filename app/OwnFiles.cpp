#include "OwnFiles.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "Schema.h"
#include "Settings.h"

namespace corvane {

namespace {

// The path with links followed as far as they lead, even to a file that does
// not exist yet (a link left pointing at a journal still names the journal).
QString resolvedPath(const QString& path) {
    QString current = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink()) break;
        current = QDir::cleanPath(info.dir().absoluteFilePath(info.symLinkTarget()));
    }
    const QFileInfo info(current);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? current : QDir(folder).filePath(info.fileName());
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// Device and inode of what the path names (links followed); none when
// nothing is there.
std::optional<Identity> identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

}  // namespace

OwnFiles::OwnFiles(QStringList files, QString copiesFolder)
    : files_(std::move(files)), copiesFolder_(std::move(copiesFolder)) {}

OwnFiles OwnFiles::ofThisProgram() {
    const QDir folder(executableDir());
    const QString database = folder.filePath(QString::fromUtf16(schema::kDatabaseFileName));
    QStringList files{database, database + QStringLiteral("-journal"), Settings::iniPath(),
                      folder.filePath(QStringLiteral("Corvane.lock"))};
    const QString executable = QCoreApplication::applicationFilePath();
    if (!executable.isEmpty()) files << executable;
    return OwnFiles(files, folder.filePath(QStringLiteral("备份")));
}

bool OwnFiles::contains(const QString& target) const {
    const QString resolved = resolvedPath(target);
    const std::optional<Identity> identity = identityOf(target);
    for (const QString& file : files_) {
        if (resolved == resolvedPath(file)) return true;
        if (identity && identity == identityOf(file)) return true;
    }
    // Inside the folder of the copies, at any depth, by whatever path.
    const QString copies = resolvedPath(copiesFolder_);
    if (resolved.startsWith(copies + QLatin1Char('/'))) return true;
    const std::optional<Identity> copiesIdentity = identityOf(copiesFolder_);
    if (!copiesIdentity) return false;
    // Another name of a file in there.
    if (identity) {
        QDirIterator copiesInside(copiesFolder_, QDir::Files | QDir::Hidden | QDir::System,
                                  QDirIterator::Subdirectories);
        while (copiesInside.hasNext())
            if (identityOf(copiesInside.next()) == identity) return true;
    }
    for (QDir up = QFileInfo(resolved).dir();;) {
        if (identityOf(up.path()) == copiesIdentity) return true;
        if (up.isRoot() || !up.cdUp()) return false;
    }
}

QString OwnFiles::refusal(const QString& target) {
    return QStringLiteral("不能保存到 Corvane 自己正在使用的文件：%1")
        .arg(QFileInfo(target).fileName());
}

QString OwnFiles::replaceQuestion(const QString& target) {
    return QStringLiteral("%1 已存在，要替换它吗？").arg(QFileInfo(target).fileName());
}

}  // namespace corvane
