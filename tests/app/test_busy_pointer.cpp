// The busy pointer shows while statements run and goes once the event loop
// is idle again, one restore for a burst of statements.
#include <QGuiApplication>
#include <QTest>

#include "BusyPointer.h"
#include "Connection.h"
#include "Database.h"
#include "TestSupport.h"

using namespace corvane;

class TestBusyPointer : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Connection::setStatementObserver(nullptr); }

    void showsWhileStatementsRunAndGoesWhenIdle() {
        test::ScratchDir dir;
        Connection c;
        configureConnection(c, dir.databaseFile(), QStringLiteral("k"));
        installBusyPointer();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        c.execSQL(QStringLiteral("CREATE TABLE t(x)"));
        c.execSQL(QStringLiteral("INSERT INTO t VALUES(1)"));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_COMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);  // restored once only
    }
};

CORVANE_WIDGET_TEST_MAIN(TestBusyPointer)
#include "test_busy_pointer.moc"
