// How a save treats the file system: replacing a file, keeping its
// permissions, and leaving an existing file whole when the save fails.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "Error.h"
#include "ExportTestSupport.h"
#include "SpreadsheetApp.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Saves workbooks over existing files, through links, into folders that are missing or refuse
// writing, and onto a disk that fills up, then looks at what is left in the folder. Most tests
// export a small grid and read it back; the failure test builds the workbook itself with
// startWorkbook(), so that it can block one saveAs() and repeat it on the same application. A save
// has to end with the new file complete or the old one untouched, and in both cases with no
// scratch file beside it.
const QByteArray kEarlierFile = "an earlier export that must survive";

// Distinct texts, so that every cell has its own shared string: about 95 KB as
// .xls, with scratch files below 85 KB each.
Grid ninetyKilobytes() {
    // With no records sampleGrid() gives only the heading row.
    Grid grid = sampleGrid(0, 4);
    for (int r = 1; r <= 300; ++r) {
        QStringList row;
        for (int c = 1; c <= 4; ++c) {
            const QString stem = QStringLiteral("第%1行第%2列").arg(r).arg(c);
            // 30 units take 60 bytes in .xls, so the 1,200 texts alone come to 72,000 bytes.
            // Shorter or repeated texts would bring the file below kDiskSpace, and the full disk
            // would no longer be met.
            row << stem + QString(30 - stem.size(), QChar(u'字'));
        }
        grid << row;
    }
    return grid;
}

// 87,040 bytes: room for the scratch files of an .xls save but not for the finished file, so the
// save fails late, while the result is being written.
constexpr qint64 kDiskSpace = 85 * 1024;

// Does the first half of exportRows() and leaves saving, closing and quitting to the caller.
void startWorkbook(SpreadsheetApp& app, const Grid& rows) {
    app.newWorkbook();
    app.setVisible(false);
    // Cells are numbered from 1 and must arrive row by row, from left to right; the application
    // refuses any other order.
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows.at(r).size(); ++c)
            app.setCell(int(r + 1), int(c + 1), rows.at(r).at(c));
}

}  // namespace

// Each test has a folder of its own, so a listing of it shows exactly what that test left behind.
class ExportFilesTest : public QObject {
    Q_OBJECT

private:
    QString pathFor(const QString& suffix) const {
        return dir_->filePath(QStringLiteral("导出数据.") + suffix);
    }

    // Reads the file through the independent reader, so a file that was written but cannot be
    // opened fails here with the reader's message.
    void verifyHolds(const QString& path, const Grid& rows) {
        const QString mismatch = readBackMismatch(readWorkbook(path), rows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    // Runs before every row of test data, so the .xls file of one row is gone when the .xlsx row
    // starts.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() { dir_.reset(); }

    // Several other tests take their two suffixes from here through their own _data functions.
    void replacesAnExistingFile_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << QStringLiteral("xls");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }

    void replacesAnExistingFile() {
        QFETCH(QString, suffix);
        const QString path = pathFor(suffix);
        // A shorter file follows a longer one, so any of the old bytes left at the end would spoil
        // the second workbook.
        exportRows(*createSpreadsheetApp(), sampleGrid(500, 6), path);  // larger than the next

        const Grid rows = {{QStringLiteral("序号"), QStringLiteral("姓名")},
                           {QStringLiteral("1"), QStringLiteral("新客户")}};
        exportRows(*createSpreadsheetApp(), rows, path);
        verifyHolds(path, rows);
        // One name in the folder means that the save left no temporary file.
        QCOMPARE(filesIn(dir_->path()), QStringList{QFileInfo(path).fileName()});
    }

    void keepsThePermissionsOfAReplacedFile_data() { replacesAnExistingFile_data(); }

    void keepsThePermissionsOfAReplacedFile() {
        QFETCH(QString, suffix);
        const QString path = pathFor(suffix);
        writeFile(path, kEarlierFile);
        // QFile reports the rights of the owner and of the current user separately. The test owns
        // the file, so both pairs are needed for the comparison to hold.
        const QFile::Permissions ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QVERIFY(QFile::setPermissions(path, ownerOnly));

        // The save may put a new file in the old one's place; that file must then take over the
        // narrower permissions.
        exportRows(*createSpreadsheetApp(), sampleGrid(2, 2), path);
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }

    void givesANewFileTheUsualPermissions_data() { replacesAnExistingFile_data(); }

    void givesANewFileTheUsualPermissions() {
        QFETCH(QString, suffix);
        const QString plain = dir_->filePath(QStringLiteral("plain"));
        // An ordinary file made by the same process shows what the umask gives, so the test needs
        // no fixed mode and works under any umask.
        writeFile(plain, "any new file");

        const QString path = pathFor(suffix);
        exportRows(*createSpreadsheetApp(), sampleGrid(2, 2), path);
        QCOMPARE(QFile::permissions(path), QFile::permissions(plain));
    }

    void replacesTheFileALinkPointsTo_data() { replacesAnExistingFile_data(); }

    void replacesTheFileALinkPointsTo() {
        QFETCH(QString, suffix);
        const QString target = dir_->filePath(QStringLiteral("real.") + suffix);
        const QString link = pathFor(suffix);
        writeFile(target, kEarlierFile);
        QVERIFY(QFile::link(target, link));

        const Grid rows = sampleGrid(3, 2);
        exportRows(*createSpreadsheetApp(), rows, link);
        // Renaming a new file onto the link's own path would replace the link and leave the target
        // old, so both the link and the target are checked.
        QVERIFY(QFileInfo(link).isSymLink());
        verifyHolds(target, rows);
        // The link and its target, and nothing else.
        QCOMPARE(filesIn(dir_->path()).size(), 2);
    }

    void failedSaveKeepsTheExistingFile_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("diskFull");  // otherwise the folder is write-protected
        for (const char* suffix : {"xls", "xlsx"}) {
            QTest::addRow("write-protected folder %s", suffix)
                << QString::fromLatin1(suffix) << false;
            QTest::addRow("disk full %s", suffix) << QString::fromLatin1(suffix) << true;
        }
    }

    void failedSaveKeepsTheExistingFile() {
        QFETCH(QString, suffix);
        QFETCH(bool, diskFull);
        const QString path = pathFor(suffix);
        writeFile(path, kEarlierFile);
        const Grid rows = ninetyKilobytes();
        auto app = createSpreadsheetApp();
        // The cells go in before the obstacle is set up, so that the failure belongs to saveAs()
        // alone.
        startWorkbook(*app, rows);

        // Optionals, so that the one obstacle chosen can begin after the cells are entered and end
        // before the checks.
        std::optional<WriteProtectedFolder> protectedFolder;
        std::optional<FileSizeLimit> fullDisk;
        if (diskFull)
            fullDisk.emplace(kDiskSpace);
        else
            protectedFolder.emplace(dir_->path());
        QString message;
        try {
            app->saveAs(path);
        } catch (const Error& e) {
            message = e.message();
        }
        // The obstacle is lifted before anything is checked, since a failed check returns at once
        // and the second save needs the room. Resetting the optional that was not used does
        // nothing.
        protectedFolder.reset();
        fullDisk.reset();

        // An empty message means that saveAs() threw no Error.
        QVERIFY2(!message.isEmpty(), "the save did not fail");
        QVERIFY2(message.contains(path), qPrintable(message));
        // This has to be compared before the second save, which replaces the file.
        QCOMPARE(fileBytes(path), kEarlierFile);
        QCOMPARE(filesIn(dir_->path()), QStringList{QFileInfo(path).fileName()});

        // Nothing of the workbook was lost: once there is room, the save succeeds.
        app->saveAs(path);
        // The second save uses the same application without entering the cells again, so a failed
        // save must not use up or drop what it holds.
        verifyHolds(path, rows);
    }

    void failsIntoAMissingFolder_data() { replacesAnExistingFile_data(); }

    void failsIntoAMissingFolder() {
        QFETCH(QString, suffix);
        const QString path = dir_->filePath(QStringLiteral("没有这个文件夹/导出数据.") + suffix);
        auto app = createSpreadsheetApp();
        try {
            exportRows(*app, sampleGrid(1, 2), path);
            QFAIL("saved into a folder that does not exist");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // The missing folder must not be created on the way, and nothing may be left in its
        // parent.
        QCOMPARE(filesIn(dir_->path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(ExportFilesTest)
#include "tst_ExportFiles.moc"
