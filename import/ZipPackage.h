#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

typedef struct zip zip_t;

namespace corvane {

// The zip container of an .xlsx workbook, read through libzip. Parts are read
// as streams, never inflated whole. All parts read together may inflate to at
// most a budget that grows with the file's size: a zip bomb (a small file
// that inflates to gigabytes) is refused once it passes it.
class ZipPackage {
public:
    // Throws ImportFileError when the file is not a zip archive or is damaged.
    explicit ZipPackage(const QString& path);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const QString& name) const;
    // A part as a sequential device; throws ImportFileError when it is missing,
    // damaged, or declares more than the budget allows.
    std::unique_ptr<QIODevice> openPart(const QString& name);
    // The part's size once inflated, as the archive declares it.
    qint64 declaredSize(const QString& name) const;

    // True once the parts read have inflated beyond the budget; reading stops.
    bool overBudget() const { return overBudget_; }
    [[noreturn]] void failTooLarge() const;
    [[noreturn]] void failDamaged(const QString& detail) const;

    const QString& displayName() const { return displayName_; }
    // Bytes inflated so far from every part.
    qint64 inflatedBytes() const { return inflated_; }

private:
    friend class ZipPartDevice;
    zip_t* zip_ = nullptr;
    QString displayName_;
    qint64 budget_ = 0;
    qint64 inflated_ = 0;
    bool overBudget_ = false;
};

}  // namespace corvane
