// The default error handler: the error box, its caption and icon, the
// closing-dot rule, and errors thrown from event handlers.
#include <QPushButton>
#include <QTest>

#include "Dialogs.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "ModalScript.h"

using namespace corvane;

class TestErrorHandler : public QObject {
    Q_OBJECT

private slots:
    void init() { ModalScript::begin(); }
    void cleanup() { ModalScript::end(); }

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
};

int main(int argc, char** argv) {
    CorvaneApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Corvane"));
    TestErrorHandler test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_error_handler.moc"
