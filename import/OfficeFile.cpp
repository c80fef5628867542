#include "OfficeFile.h"

#include <QFile>

#include "SheetReader.h"

namespace corvane::officefile {

Kind kindOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Kind::Other;
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) return Kind::Zip;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return Kind::CompoundFile;
    return Kind::Other;
}

bool isEncryptedPackage(const QString& path) {
    if (kindOf(path) != Kind::CompoundFile) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The stream's name sits in a directory sector; a look through the first
    // megabytes finds it in any workbook small enough to hold customers.
    static const QByteArray name =
        QByteArray::fromRawData(reinterpret_cast<const char*>(u"EncryptedPackage"), 16 * 2);
    const QByteArray content = file.read(16 * 1024 * 1024);
    return content.contains(name);
}

void failPasswordProtected(const QString& displayName) {
    throw ImportFileError(
        QStringLiteral("“%1”有密码保护，无法导入。请在 Excel 中取消密码并另存后再导入。")
            .arg(displayName));
}

}  // namespace corvane::officefile
