/*
 * Opens the archive through libzip and gives out its parts as read-only devices that share one
 * allowance of inflated bytes. openPart() refuses a part whose declared size exceeds what is left;
 * since a declaration can be false, ZipPartDevice also counts what really comes out and stops with
 * overBudget_ set. A device keeps a reference to its package, so it must not outlive it.
 */
#include "ZipPackage.h"

#include <zip.h>

#include <QFileInfo>
#include <algorithm>

#include "SheetReader.h"

namespace corvane {

namespace {

// All parts together may inflate to this much, or to this many times the
// file's size when that is more. Spreadsheet XML packs about 5 to 20 times.
constexpr qint64 kMinBudget = 128LL * 1024 * 1024;
constexpr qint64 kBudgetPerFileByte = 100;

}  // namespace

// Reads one part, counting what it inflates against the package's budget.
class ZipPartDevice : public QIODevice {
public:
    ZipPartDevice(ZipPackage& package, zip_file_t* file) : package_(package), file_(file) {
        open(QIODevice::ReadOnly);
    }
    ~ZipPartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // The total is shared, so once one part has passed the limit, reads from the package's
        // other devices fail too.
        if (package_.overBudget_) return -1;
        const zip_int64_t n = zip_fread(file_, data, static_cast<zip_uint64_t>(maxSize));
        if (n < 0) {
            setErrorString(QString::fromUtf8(zip_error_strerror(zip_file_get_error(file_))));
            return -1;
        }
        package_.inflated_ += n;
        // The block that crosses the limit is dropped: its bytes are in data, but -1 tells the
        // caller to take none of them. overBudget_ lets callers tell this from damage.
        if (package_.inflated_ > package_.budget_) {
            package_.overBudget_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipPackage& package_;
    zip_file_t* file_;
};

ZipPackage::ZipPackage(const QString& path) : displayName_(QFileInfo(path).fileName()) {
    int error = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip_) {
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS)
            throw ImportFileError(
                QStringLiteral("“%1”不是有效的 Excel 工作簿（.xlsx），可能已损坏，"
                               "或文件内容与扩展名不符。")
                    .arg(displayName_));
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        // Copied into a QString first, as the text may belong to the error that zip_error_fini()
        // releases.
        const QString detail = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        failDamaged(detail);
    }
    // A 1 MB file gets the minimum of 128 MB, since 100 times its size is less; a 3 MB file gets
    // 300 MB.
    budget_ = std::max(kMinBudget, QFileInfo(path).size() * kBudgetPerFileByte);
}

ZipPackage::~ZipPackage() {
    if (zip_) zip_discard(zip_);
}

bool ZipPackage::contains(const QString& name) const {
    return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
}

qint64 ZipPackage::declaredSize(const QString& name) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip_, name.toUtf8().constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    // Capped before the cast: a larger unsigned size would turn negative and pass the check in
    // openPart().
    return static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
}

std::unique_ptr<QIODevice> ZipPackage::openPart(const QString& name) {
    if (!contains(name))
        throw ImportFileError(
            QStringLiteral("“%1”不是完整的 Excel 工作簿：缺少其中的“%2”部分，文件可能已损坏。")
                .arg(displayName_, name));
    // With a budget of 128 MB and 100 MB already inflated, a part declaring 40 MB is refused
    // before a byte of it is read.
    if (declaredSize(name) > budget_ - inflated_) failTooLarge();
    zip_file_t* file = zip_fopen(zip_, name.toUtf8().constData(), 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip_));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw ImportFileError(
                QStringLiteral("“%1”有密码保护，无法导入。请在 Excel 中取消密码并另存后再导入。")
                    .arg(displayName_));
        failDamaged(QString::fromUtf8(zip_strerror(zip_)));
    }
    return std::make_unique<ZipPartDevice>(*this, file);
}

void ZipPackage::failDamaged(const QString& detail) const {
    throw ImportFileError(QStringLiteral("“%1”已损坏，无法读取（%2）。").arg(displayName_, detail));
}

void ZipPackage::failTooLarge() const {
    throw ImportFileError(QStringLiteral("“%1”解压后的内容远远超过文件本身的大小（超过 %2 MB），"
                                         "可能已损坏或是恶意构造的文件，已停止读取。")
                              .arg(displayName_)
                              .arg(budget_ / (1024 * 1024)));
}

}  // namespace corvane
