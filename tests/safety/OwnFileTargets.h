#pragma once

// Save targets that name one of the program's own files beside a scratch
// installation: each file by its path, by a symbolic link and by a hard link
// (where the file system allows one), and new names inside the folder of the
// automatic copies, directly and through a link to that folder.
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>

#include "Settings.h"

namespace corvane::test {

struct OwnFileTarget {
    QString label;
    QString path;
};

class OwnFileTargets {
public:
    // `folder` holds the database and Corvane.ini already.
    explicit OwnFileTargets(const QString& folder) : folder_(folder) {
        const QDir dir(folder);
        const QString database = dir.filePath(QStringLiteral("SQLiteTest.sdb"));
        touch(database + QStringLiteral("-journal"));
        touch(dir.filePath(QStringLiteral("Corvane.lock")), "Corvane 1\n");
        dir.mkdir(QStringLiteral("备份"));
        const QString copy = dir.filePath(QStringLiteral("备份/自动备份-20261201-090000.sdb"));
        touch(copy, "an automatic copy");
        const QMap<QString, QString> files{
            {QStringLiteral("database"), database},
            {QStringLiteral("journal"), database + QStringLiteral("-journal")},
            {QStringLiteral("settings"), Settings::iniPath()},
            {QStringLiteral("lock"), dir.filePath(QStringLiteral("Corvane.lock"))},
            {QStringLiteral("executable"), QCoreApplication::applicationFilePath()},
            {QStringLiteral("automatic copy"), copy},
        };
        dir.mkdir(QStringLiteral("links"));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            watched_.append(it.value());
            // A name without an extension gets the save's own (the
            // executable's included): only its other names reach it.
            if (!QFileInfo(it.value()).suffix().isEmpty()) targets_.append({it.key(), it.value()});
            const QString symbolic = dir.filePath(QStringLiteral("links/") + it.key() + ".lnk");
            if (QFile::link(it.value(), symbolic))
                targets_.append({it.key() + QStringLiteral(" by a link"), symbolic});
            const QString hard = dir.filePath(QStringLiteral("links/") + it.key() + ".hard");
            if (::link(QFile::encodeName(it.value()).constData(),
                       QFile::encodeName(hard).constData()) == 0)
                targets_.append({it.key() + QStringLiteral(" by a second name"), hard});
        }
        targets_.append({QStringLiteral("new file among the copies"),
                         dir.filePath(QStringLiteral("备份/新的备份.cvbak"))});
        const QString folderLink = dir.filePath(QStringLiteral("links/copies"));
        if (QFile::link(dir.filePath(QStringLiteral("备份")), folderLink))
            targets_.append({QStringLiteral("new file among the copies, through a link"),
                             folderLink + QStringLiteral("/导出.xls")});
        fingerprints_ = fingerprints();
    }

    const QList<OwnFileTarget>& targets() const { return targets_; }

    // Whether every own file still holds exactly its bytes, and no new file
    // appeared among the copies.
    bool unchanged() const {
        return fingerprints() == fingerprints_ &&
               QDir(QDir(folder_).filePath(QStringLiteral("备份"))).entryList(QDir::Files) ==
                   QStringList{QStringLiteral("自动备份-20261201-090000.sdb")};
    }

private:
    static void touch(const QString& path, const QByteArray& bytes = {}) {
        if (QFile::exists(path)) return;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }

    QStringList fingerprints() const {
        QStringList result;
        for (const QString& path : watched_) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
            result << QString::fromLatin1(hash.result().toHex());
        }
        return result;
    }

    QString folder_;
    QStringList watched_;
    QList<OwnFileTarget> targets_;
    QStringList fingerprints_;
};

}  // namespace corvane::test
