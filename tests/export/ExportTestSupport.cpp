/*
 * Writes grids of text through a SpreadsheetApp, reads the saved file back with a separate Python
 * script and names the first cell that differs. The script answers with one line of JSON about the
 * file, followed by the cells in a binary form that is decoded here. Errors of the reader travel
 * in the result's failure text, which the comparison reports ahead of any cell. Two guard objects
 * make saving fail on purpose, one by taking away write access to a folder and one by limiting
 * file size, and both undo their change when they are destroyed.
 */
#include "ExportTestSupport.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtEndian>
#include <csignal>

namespace corvane::test {

namespace {

// The reader's cells: counts and lengths as 32-bit little-endian numbers.
class GridInput {
public:
    explicit GridInput(const QByteArray& bytes) : bytes_(bytes) {}

    // The data is a row count, then for each row a cell count, then for each cell a byte length
    // and the bytes. One row with the single cell "ab" is 1, 1, 2 and two bytes, 14 bytes in all.
    // Returns false when the data ends early; the rows completed by then stay in the grid.
    bool read(Grid* grid) {
        quint32 rows = 0;
        if (!number(&rows)) return false;
        for (quint32 r = 0; r < rows; ++r) {
            quint32 cells = 0;
            if (!number(&cells)) return false;
            QStringList row;
            row.reserve(cells);
            for (quint32 c = 0; c < cells; ++c) {
                quint32 size = 0;
                // The length counts UTF-8 bytes and not characters, so 客户 has 6. It is checked
                // against what is left before any byte is read.
                if (!number(&size) || bytes_.size() - at_ < qsizetype(size)) return false;
                row << QString::fromUtf8(bytes_.constData() + at_, size);
                at_ += size;
            }
            *grid << row;
        }
        // Left-over bytes are an error too, since they mean that the counts and the data disagree.
        return at_ == bytes_.size();
    }

private:
    // The position moves on only after a successful read.
    bool number(quint32* value) {
        if (bytes_.size() - at_ < 4) return false;
        *value = qFromLittleEndian<quint32>(bytes_.constData() + at_);
        at_ += 4;
        return true;
    }

    // Only a reference is kept, so the byte array has to outlive this object.
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

QStringList stringsFrom(const QJsonArray& values) {
    QStringList list;
    for (const QJsonValue& value : values) list << value.toString();
    return list;
}

// A cell outside the grid reads as a null string, which compares equal to an empty one in Qt.
QString cellAt(const Grid& grid, qsizetype row, qsizetype column) {
    if (row >= grid.size() || column >= grid.at(row).size()) return QString();
    return grid.at(row).at(column);
}

// Keeps mismatch messages readable: a text of 41 characters becomes its first 40 followed by
// …(41).
QString shortened(const QString& text) {
    return text.size() <= 40 ? text : text.left(40) + QStringLiteral("…(%1)").arg(text.size());
}

// Root passes over permission bits by way of this capability. It is switched in the effective set
// only and stays permitted, which is what allows it to be switched on again later. Returns whether
// it was in effect before the call; a failed system call gives false as well.
bool setDacOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // Capabilities are split over two 32-bit words; this one has a number below 32 and so lies in
    // the first.
    const quint32 bit = 1u << CAP_DAC_OVERRIDE;
    const bool had = data[0].effective & bit;
    if (on)
        data[0].effective |= data[0].permitted & bit;
    else
        data[0].effective &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0) return false;
    return had;
}

}  // namespace

// On any failure only the failure text is set and the rest of the result is not filled in, so
// callers must look at that first. The script has two minutes to finish, and a crash or an exit
// code other than 0 counts as failure, with its error output put into the message.
ReadBack readWorkbook(const QString& path, Layout layout) {
    ReadBack result;
    QProcess python;
    QStringList arguments{QStringLiteral(CORVANE_WORKBOOK_READER), path};
    if (layout == Layout::Read) arguments << QStringLiteral("--layout");
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        result.failure =
            QStringLiteral("reader failed: %1 %2")
                .arg(python.errorString(), QString::fromUtf8(python.readAllStandardError()));
        return result;
    }
    const QByteArray output = python.readAllStandardOutput();
    // The first line break ends the JSON. Later bytes of the same value belong to the binary cells
    // and mean nothing as line ends.
    const qsizetype lineEnd = output.indexOf('\n');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.left(lineEnd), &error);
    if (lineEnd < 0 || error.error != QJsonParseError::NoError) {
        result.failure = QStringLiteral("reader output: %1").arg(error.errorString());
        return result;
    }
    // The temporary array lives until the end of this full expression, so the reference held by
    // GridInput is valid throughout read().
    if (!GridInput(output.mid(lineEnd + 1)).read(&result.rows)) {
        result.failure = QStringLiteral("reader output: the cells are cut short");
        return result;
    }
    const QJsonObject object = document.object();
    result.format = object.value(QLatin1String("format")).toString();
    result.sheets = stringsFrom(object.value(QLatin1String("sheets")).toArray());
    result.nonText = stringsFrom(object.value(QLatin1String("nonText")).toArray());
    result.details = object.value(QLatin1String("details")).toObject();
    result.layout = object.value(QLatin1String("layout")).toObject();
    return result;
}

void exportRows(SpreadsheetApp& app, const Grid& rows, const QString& path) {
    app.newWorkbook();
    app.setVisible(false);
    // The grid counts from 0 and the spreadsheet from 1, so the first cell goes to row 1, column
    // 1. Rows may differ in length.
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows.at(r).size(); ++c)
            app.setCell(int(r + 1), int(c + 1), rows.at(r).at(c));
    app.saveAs(path);
    app.closeWorkbook(false);
    app.quit();
}

QString readBackMismatch(const ReadBack& book, const Grid& expected) {
    // The failure must come first: an unread book has no rows and would pass for a match with an
    // empty grid.
    return book.failure.isEmpty() ? gridMismatch(book.rows, expected) : book.failure;
}

// Walks the larger extent of both grids, so surplus rows and columns are noticed on either side.
// If only "a" was read where "a" and "b" were expected, the message names row 1, column 2. A
// missing cell and an empty one count as equal, and an empty result means no difference.
QString gridMismatch(const Grid& actual, const Grid& expected) {
    const qsizetype rows = qMax(actual.size(), expected.size());
    for (qsizetype r = 0; r < rows; ++r) {
        const qsizetype columns = qMax(r < actual.size() ? actual.at(r).size() : 0,
                                       r < expected.size() ? expected.at(r).size() : 0);
        for (qsizetype c = 0; c < columns; ++c) {
            const QString got = cellAt(actual, r, c);
            const QString want = cellAt(expected, r, c);
            if (got != want)
                return QStringLiteral("row %1, column %2: got \"%3\", expected \"%4\"")
                    .arg(r + 1)
                    .arg(c + 1)
                    .arg(shortened(got), shortened(want));
        }
    }
    return QString();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QStringList filesIn(const QString& folder) {
    // Hidden files are included so that temporary files left behind by a save show up, and sorting
    // by name gives a fixed order to compare with.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Gives a header row and then the records, each cell holding its own record and column number so
// that a misplaced cell is noticed. With three columns, record 1 is "customer 1-0", "客户1-1",
// "customer 1-2", mixing Latin and Chinese text.
Grid sampleGrid(int records, int columns) {
    Grid grid;
    QStringList header;
    for (int c = 0; c < columns; ++c) header << QStringLiteral("列%1").arg(c + 1);
    grid << header;
    for (int r = 1; r <= records; ++r) {
        QStringList row;
        const QString number = QString::number(r) + QLatin1Char('-');
        for (int c = 0; c < columns; ++c)
            row << (c % 2 ? QStringLiteral("客户") : QStringLiteral("customer ")) + number +
                       QString::number(c);
        grid << row;
    }
    return grid;
}

// Removing the write bits is enough for an ordinary user, but root would still get through, so the
// capability is dropped as well. Reading and entering the folder stay allowed, so its files can
// still be listed.
WriteProtectedFolder::WriteProtectedFolder(const QString& folder) : folder_(folder) {
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    droppedOverride_ = setDacOverride(false);
}

WriteProtectedFolder::~WriteProtectedFolder() {
    // Switched on again only if it was in effect before, so the object never adds a right that the
    // process was not using.
    if (droppedOverride_) setDacOverride(true);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
}

// The limit holds for every file the process writes while the object lives, so it should span
// little more than the save under test.
FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard one stays, because a process without privileges
    // could not raise that again.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Undone in reverse order: the signal stays ignored until the old limit is back.
FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace corvane::test
