// openSheetInProcess(): the reader that fits the file, chosen by its name and
// checked against its first bytes.
#include "SheetFile.h"

#include <QFileInfo>

#include "CsvReader.h"
#include "OfficeFile.h"
#include "XlsReader.h"
#include "XlsxReader.h"

namespace corvane {

namespace {

// `expected` completes the sentence after “的内容不是”, which lets the CSV case also say what the file
// is instead.
[[noreturn]] void failNotWhatNameSays(const QString& name, const QString& expected) {
    throw ImportFileError(
        QStringLiteral("“%1”的内容不是%2，与文件的扩展名不符。请确认文件后再导入。")
            .arg(name, expected));
}

}  // namespace

std::unique_ptr<SheetReader> openSheetInProcess(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.isFile() || !info.isReadable())
        throw ImportFileError(QStringLiteral("无法打开“%1”：文件不存在或不可读取。").arg(name));
    if (info.size() == 0)
        throw ImportFileError(QStringLiteral("“%1”是空文件，没有可导入的客户。").arg(name));

    // Only what follows the last dot counts, in any case: “a.b.XLSX” gives "xlsx", and a name
    // without a dot gives an empty suffix and goes by content.
    const QString suffix = info.suffix().toLower();
    const officefile::Kind kind = officefile::kindOf(path);
    const QString xlsx = QStringLiteral(" Excel 工作簿（.xlsx）");
    const QString xls = QStringLiteral(" Excel 97-2003 工作簿（.xls）");
    // An .xlsx with a password is itself stored as a compound file. This test must come before the
    // suffixes are compared, or the user would be told that the extension is wrong instead of that
    // a password is set.
    if (kind == officefile::Kind::CompoundFile && officefile::isEncryptedPackage(path))
        officefile::failPasswordProtected(name);

    if (suffix == QLatin1String("xlsx")) {
        if (kind != officefile::Kind::Zip) failNotWhatNameSays(name, xlsx);
        return std::make_unique<XlsxReader>(path);
    }
    if (suffix == QLatin1String("xls")) {
        if (kind != officefile::Kind::CompoundFile) failNotWhatNameSays(name, xls);
        return std::make_unique<XlsReader>(path);
    }
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        // Text has no signature to check for, so the test can only rule out the two workbook
        // kinds.
        if (kind != officefile::Kind::Other)
            failNotWhatNameSays(name, QStringLiteral("文本（CSV），而是 Excel 工作簿"));
        return std::make_unique<CsvReader>(path);
    }
    // Any other name: the content decides.
    if (kind == officefile::Kind::Zip) return std::make_unique<XlsxReader>(path);
    if (kind == officefile::Kind::CompoundFile) return std::make_unique<XlsReader>(path);
    // Whatever is neither kind of workbook is read as text.
    return std::make_unique<CsvReader>(path);
}

}  // namespace corvane
