#pragma once

#include <QFile>
#include <QString>

namespace corvane {

// A new file written beside the one it replaces. The new content goes to a
// temporary file in the same folder, ".~corvane-XXXXXXXX.tmp", open to its
// owner alone and locked while this object lives; commit() syncs it to disk,
// gives it the permissions of the file it replaces (or of any new file), puts
// it in place in one step and syncs the folder. Until then an existing file at
// the path stays whole; without commit() the temporary file is removed.
//
// Temporary files of ours that nobody holds locked any more (left by a
// process that was killed) are removed when the next one is made in that
// folder. Every failure throws corvane::Error with the reason in Chinese.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const QString& temporaryPath() const { return temporaryPath_; }
    // Unbuffered, so that a failed write is seen at once with its reason.
    QFile& device() { return device_; }

    void commit();

    // The name pattern of our temporary files.
    static bool isOurTemporaryName(const QString& fileName);

private:
    void discard();

    QString path_;  // the file to replace (a link's target)
    QString temporaryPath_;
    int fd_ = -1;
    QFile device_;
};

}  // namespace corvane
