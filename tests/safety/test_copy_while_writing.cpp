// The automatic copy runs on a worker thread while the window goes on
// reading and writing the same file through the shared cache: both files
// must come out whole, however the two meet.
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "AutoBackup.h"
#include "Backup.h"
#include "Connection.h"
#include "Database.h"
#include "Error.h"
#include "SafetyFixture.h"
#include "WorkProgress.h"

using namespace corvane;

class TestCopyWhileWriting : public QObject {
    Q_OBJECT

private slots:
    // The copy's connection is keyed on the window's thread (as the window
    // does it), then the copy runs beside a stream of edits and adds.
    void editsDuringTheAutomaticCopyLeaveBothFilesWhole() {
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("SQLiteTest.sdb"));
            test::createCustomerDatabase(file, 40000);
            Connection window;
            configureConnection(window, file, test::kSafetyKey);
            window.open();

            const auto source = backup::openSource(file, test::kSafetyKey);
            std::atomic<bool> done{false};
            QString copyPath, copyError;
            std::thread copier([&] {
                try {
                    copyPath = autobackup::writeCopy(*source, test::kSafetyKey,
                                                     QDateTime::currentDateTime());
                } catch (const Error& e) {
                    copyError = e.message();
                }
                done = true;
            });
            int writes = 0;
            QString writeError;
            while (!done && writeError.isEmpty()) {
                try {
                    window.execSQL(QStringLiteral("UPDATE MyTable SET 备注 = ? WHERE 序号 = ?"),
                                   {QStringLiteral("改%1").arg(writes),
                                    QString::number(writes * 37 % 40000 + 1)});
                    window.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES(?)"),
                                   {QStringLiteral("新%1").arg(writes)});
                    ++writes;
                } catch (const Error& e) {
                    writeError = e.message();
                }
            }
            copier.join();
            source->close();
            window.close();
            QVERIFY2(copyError.isEmpty(), qPrintable(copyError));
            QVERIFY2(writeError.isEmpty(), qPrintable(writeError));
            QCOMPARE(test::customerRows(file).size(), 40000 + writes);
            QCOMPARE(test::integrityOf(file), QStringLiteral("ok"));
            QCOMPARE(test::integrityOf(copyPath), QStringLiteral("ok"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCopyWhileWriting)
#include "test_copy_while_writing.moc"
