// The default error handler: the error box, its caption and icon, the
// closing-dot rule, and errors thrown from event handlers.
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "Dialogs.h"
#include "EngineFailure.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "ModalScript.h"

using namespace corvane;

// The tests raise errors inside guarded() and then read the resulting box from ModalScript, so no
// real message box has to be dismissed.
class TestErrorHandler : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before every test function and every data row, so each count of boxes below
    // covers one row only.
    void init() { ModalScript::begin(); }
    void cleanup() { ModalScript::end(); }

    // The dot is added after a letter, a Chinese character or a slash. It is left out after a dot,
    // a closing bracket, a Chinese full stop or a question mark, and an empty message stays empty
    // rather than becoming a lone dot.
    void closingDot_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "no such table: MyTable"
                                << "no such table: MyTable.";
        QTest::newRow("dot") << "already."
                             << "already.";
        QTest::newRow("closing bracket") << "value (x)"
                                         << "value (x)";
        QTest::newRow("chinese") << "无法打开"
                                 << "无法打开.";
        QTest::newRow("chinese full stop") << "密码不正确。"
                                           << "密码不正确。";
        QTest::newRow("question") << "要替换它吗？"
                                  << "要替换它吗？";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void closingDot() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withClosingDot(message), shown);
    }

    // The error is thrown inside a slot and must be caught there by guarded(), since an exception
    // may not travel through Qt's signal delivery. That click() returns and the test carries on is
    // half of what is checked; the other half is the single box.
    void errorFromAHandlerIsShownAndTheProgramGoesOn() {
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [] {
            guarded([] {
                throw datasetError("FDQuery1", "Cannot perform this operation on a closed dataset");
            });
        });
        button.click();
        QCOMPARE(ModalScript::boxes().size(), 1);
        const ModalScript::Box box = ModalScript::boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Corvane"));
        QCOMPARE(box.icon, BoxIcon::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.text,
                 QStringLiteral("FDQuery1: Cannot perform this operation on a closed dataset."));
    }

    // Real failures of the engine: the box explains them in Chinese first and
    // gives the engine's own words on the second line.
    void engineFailuresAreExplainedInChinese_data() {
        // The first two rows expect the same explanation, which names both causes, because a file
        // opened with the wrong key looks no different from one that was never a database.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("wrong key") << "wrong key"
                                   << "无法打开数据库：密钥不正确，或文件不是本程序的数据库";
        QTest::newRow("not a database") << "garbage"
                                        << "无法打开数据库：密钥不正确，或文件不是本程序的数据库";
        QTest::newRow("folder missing") << "missing"
                                        << "找不到数据库文件或其所在文件夹，或没有打开它的权限";
    }

    // Starts from a good database made with the right key and then changes one thing, the key, the
    // content or the path, so that each failure has a single cause.
    void engineFailuresAreExplainedInChinese() {
        QFETCH(QString, situation);
        QFETCH(QString, explanation);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("SQLiteTest.sdb"));
        {
            // The inner scope closes this connection before the file is overwritten or opened
            // again.
            Connection maker;
            configureConnection(maker, file, QStringLiteral("right key"));
            createDatabase(maker, QStringLiteral("hash"), QDate(2024, 1, 2));
        }
        QString key = QStringLiteral("right key");
        QString path = file;
        if (situation == "wrong key") key = QStringLiteral("wrong key");
        if (situation == "garbage") {
            // Truncating leaves nothing of the real database, and the end of this block closes the
            // file, so the 8192 bytes are written out before the connection reads them.
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
            garbage.write(QByteArray(8192, 'x'));
        }
        // The folder "gone" is never created, and SQLite creates a missing file but not a missing
        // folder.
        if (situation == "missing") path = dir.filePath(QStringLiteral("gone/SQLiteTest.sdb"));

        guarded([&] {
            Connection connection;
            configureConnection(connection, path, key);
            // SQLite may leave a file unread until a statement needs it, so a statement is run to
            // bring the failure out at the latest here.
            connection.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称) VALUES('x')"));
        });
        QCOMPARE(ModalScript::boxes().size(), 1);
        const QStringList lines = ModalScript::boxes().first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // The explanation is compared without a closing dot: it is not the end of the whole text.
        QCOMPARE(lines[0], explanation);
        QVERIFY(!lines[1].isEmpty());  // the engine's own text
    }

    // A full disk is raised in Chinese already: said once, on its own line.
    void aFullDiskIsSaidOnce() {
        // The exception already carries the text made by engineFailureText() together with the
        // code, so the handler must not put the same explanation in front of it again. Comparing
        // the whole text would show a second line.
        guarded([] {
            throw StoreError(engineFailureText(SQLITE_FULL, "database or disk is full"),
                             SQLITE_FULL);
        });
        QCOMPARE(ModalScript::boxes().size(), 1);
        QCOMPARE(ModalScript::boxes().first().text,
                 QStringLiteral("磁盘已满，数据无法写入，请腾出磁盘空间后重试."));
    }
};

int main(int argc, char** argv) {
    CorvaneApplication app(argc, argv);
    // The title set here is the caption that the box is expected to have.
    setApplicationTitle(QStringLiteral("Corvane"));
    TestErrorHandler test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_error_handler.moc"
