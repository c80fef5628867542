#include "XlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Error.h"
#include "SpreadsheetFormat.h"

namespace corvane {

namespace {

constexpr int kNameAttempts = 100;

// In the sheet's XML, "_x" with four hex digits and "_" stands for a character,
// so a text that holds such a sequence itself gets its underscore escaped as
// "_x005F_". The library counts the escaped text against a cell's limit: a text
// that grows too long is cut further.
QString escapedCellText(QString text) {
    static const QRegularExpression sequence(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"))) return text;
    for (;;) {
        QString escaped = text;
        escaped.replace(sequence, QStringLiteral("_x005F_"));
        if (escaped.size() <= kMaxCellTextLength) return escaped;
        qsizetype length = text.size() - (escaped.size() - kMaxCellTextLength);
        if (text.at(length - 1).isHighSurrogate()) --length;
        text.truncate(length);
    }
}

// Creates an empty file with a new name in `folder` and returns that name. It
// gets the permissions any new file would get; the library then writes into it.
QString createTemporaryIn(const QDir& folder, QString* reason) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = folder.filePath(
            QStringLiteral(".~corvane-%1.tmp")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
        *reason = file.errorString();
        if (file.exists()) continue;  // a rare clash: try another name
        break;
    }
    return QString();
}

// A zip file ends with its directory's closing record (22 bytes without a
// comment, which the library never writes), and that record says where the
// directory starts and how long it is: a file cut short does not add up.
bool isCompleteZip(const QString& path) {
    constexpr qint64 kEndRecordSize = 22;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEndRecordSize) return false;
    if (!file.seek(file.size() - kEndRecordSize)) return false;
    const QByteArray end = file.read(kEndRecordSize);
    if (end.size() != kEndRecordSize || !end.startsWith("PK\x05\x06")) return false;
    const quint32 directorySize = qFromLittleEndian<quint32>(end.constData() + 12);
    const quint32 directoryOffset = qFromLittleEndian<quint32>(end.constData() + 16);
    return qint64(directoryOffset) + directorySize + kEndRecordSize == file.size();
}

}  // namespace

XlsxWriter::XlsxWriter(const QString& path) {
    // A link is followed, as QSaveFile does: the file it points to is replaced.
    const QFileInfo info(path);
    path_ = info.isSymLink() ? info.symLinkTarget() : path;
    QString reason;
    temporaryPath_ = createTemporaryIn(QFileInfo(path_).dir(), &reason);
    if (temporaryPath_.isEmpty()) throw Error(reason);

    const QByteArray fileName = QFile::encodeName(temporaryPath_);
    scratchFolder_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchFolder_.data();
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(fileName.constData(), &options);
    if (workbook_) worksheet_ = workbook_add_worksheet(workbook_, nullptr);  // "Sheet1"
    if (!worksheet_) {
        discard();
        throw Error(QStringLiteral("无法创建工作表"));
    }
}

XlsxWriter::~XlsxWriter() { discard(); }

void XlsxWriter::discard() {
    if (workbook_) lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    worksheet_ = nullptr;
    if (!temporaryPath_.isEmpty()) QFile::remove(temporaryPath_);
    temporaryPath_.clear();
}

void XlsxWriter::addCell(int row, int column, const QString& text) {
    if (!worksheet_) throw Error(QStringLiteral("工作簿已经关闭"));
    if (row < 0 || row >= kXlsxMaxRows || column < 0 || column >= kXlsxMaxColumns)
        throw Error(
            QStringLiteral("xlsx 工作表最多 %1 行、%2 列").arg(kXlsxMaxRows).arg(kXlsxMaxColumns));
    if (text.isEmpty()) return;
    const QByteArray utf8 = escapedCellText(limitCellText(text)).toUtf8();
    const lxw_error result = worksheet_write_string(worksheet_, lxw_row_t(row), lxw_col_t(column),
                                                    utf8.constData(), nullptr);
    if (result != LXW_NO_ERROR) throw Error(QString::fromUtf8(lxw_strerror(result)));
}

void XlsxWriter::commit() {
    if (!workbook_) throw Error(QStringLiteral("工作簿已经关闭"));
    // The library does not check its writes into the sheet's scratch file: on
    // a full disk it would zip a sheet cut short. Write out the last row and
    // look at the file's error flag ourselves.
    errno = 0;
    lxw_worksheet_write_single_row(worksheet_);
    if (FILE* scratch = worksheet_->optimize_tmpfile) {
        if (fflush(scratch) != 0 || ferror(scratch)) {
            const QString reason = errno ? QString::fromLocal8Bit(std::strerror(errno))
                                         : QStringLiteral("磁盘空间可能已满");
            discard();
            throw Error(QStringLiteral("无法写入临时文件：%1").arg(reason));
        }
    }
    // Closing writes the file and frees the workbook, whatever the outcome.
    const lxw_error result = workbook_close(workbook_);
    workbook_ = nullptr;
    worksheet_ = nullptr;
    if (result != LXW_NO_ERROR) {
        const QString reason = QString::fromUtf8(lxw_strerror(result));
        discard();
        throw Error(reason);
    }

    if (!isCompleteZip(temporaryPath_)) {
        discard();
        throw Error(QStringLiteral("文件没有完整写入，磁盘空间可能已满"));
    }

    // A replaced file keeps its permissions, as with QSaveFile.
    const QFileInfo target(path_);
    if (target.exists()) QFile::setPermissions(temporaryPath_, target.permissions());

    std::error_code error;
    std::filesystem::rename(QFileInfo(temporaryPath_).filesystemFilePath(),
                            target.filesystemFilePath(), error);
    if (error) {
        discard();
        throw Error(QString::fromLocal8Bit(error.message()));
    }
    temporaryPath_.clear();
}

}  // namespace corvane
