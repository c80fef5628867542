// Transactions and savepoints, on a connection of the window and on a raw
// handle: what another connection reads back from the file afterwards.
#include <sqlite3.h>

#include <QTest>

#include "Connection.h"
#include "Database.h"
#include "EngineCalls.h"
#include "Error.h"
#include "StoreTransaction.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kKey = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");

QStringList namesInFile(const QString& file) {
    sqlite3* db = engine::openKeyed(file, kKey.toUtf8(), true);
    QStringList names;
    {
        // The statement lives in an inner scope so that it is gone before the handle is closed;
        // SQLite's plain close refuses a connection that still has unfinalized statements.
        engine::Stmt select(db, QStringLiteral("SELECT name FROM t ORDER BY name"));
        while (select.step()) names << select.text(0);
    }
    engine::close(db);
    return names;
}

void insert(Connection& c, const QString& name) {
    c.execSQL(QStringLiteral("INSERT INTO t VALUES(?)"), {name});
}

}  // namespace

class TestTransactions : public QObject {
    Q_OBJECT

private slots:
    void failureInsideLeavesTheFileAsItWas() {
        test::ScratchDir dir;
        {
            // The connection's scope ends before the file is read back, so the comparison sees
            // what reached the file, not what this connection still held.
            Connection c;
            configureConnection(c, dir.databaseFile(), kKey);
            c.execSQL(QStringLiteral("CREATE TABLE t(name text UNIQUE)"));
            insert(c, QStringLiteral("张三"));
            try {
                // Declared inside the try block, so the exception destroys the transaction
                // uncommitted before the catch is entered. That takes 李四 out too, although its own
                // insert succeeded.
                StoreTransaction transaction(c);
                insert(c, QStringLiteral("李四"));
                insert(c, QStringLiteral("张三"));  // breaks the UNIQUE rule
                transaction.commit();
                QFAIL("the duplicate went in");
            } catch (const StoreError&) {
            }
            // The connection goes on working after the rollback.
            StoreTransaction transaction(c);
            insert(c, QStringLiteral("王五"));
            transaction.commit();
        }
        // The select sorts by name: 张 (U+5F20) comes before 王 (U+738B), which here is also the
        // order of insertion.
        QCOMPARE(namesInFile(dir.databaseFile()),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    }

    void savepointsNestInACallersTransaction() {
        test::ScratchDir dir;
        {
            Connection c;
            configureConnection(c, dir.databaseFile(), kKey);
            c.execSQL(QStringLiteral("CREATE TABLE t(name text)"));
            StoreTransaction outer(c);
            insert(c, QStringLiteral("kept"));
            {
                StoreSavepoint undone(c, QStringLiteral("undone"));
                insert(c, QStringLiteral("undone"));
                // Undoes only what came after this savepoint began; the row "kept" stays pending
                // in the outer transaction.
                undone.rollback();
            }
            {
                StoreSavepoint dropped(c, QStringLiteral("dropped"));
                insert(c, QStringLiteral("dropped"));
            }  // gone without commit
            {
                StoreSavepoint inner(c, QStringLiteral("inner"));
                insert(c, QStringLiteral("inner"));
                inner.commit();
            }
            // The committed inner savepoint still belongs to the outer transaction, so "inner" and
            // "kept" reach the file together here.
            outer.commit();
        }
        QCOMPARE(namesInFile(dir.databaseFile()),
                 (QStringList{QStringLiteral("inner"), QStringLiteral("kept")}));
    }

    void aSavepointOnARawHandleIsATransactionOfItsOwn() {
        test::ScratchDir dir;
        sqlite3* db = engine::openKeyed(dir.databaseFile(), kKey.toUtf8(), false);
        engine::exec(db, QStringLiteral("CREATE TABLE t(name text)"));
        {
            // No transaction is open on the handle, so SQLite starts one with the savepoint. The
            // table was created before it and outlives the undoing of "lost".
            StoreSavepoint savepoint(db, QStringLiteral("work"));
            engine::exec(db, QStringLiteral("INSERT INTO t VALUES('lost')"));
        }
        {
            // Using the name again shows that the first savepoint left nothing open behind it.
            StoreSavepoint savepoint(db, QStringLiteral("work"));
            engine::exec(db, QStringLiteral("INSERT INTO t VALUES('kept')"));
            savepoint.commit();
        }
        // Nonzero means that no transaction is open, so the commit ended the one the savepoint
        // started. It has to be asked before the handle closes.
        QVERIFY(sqlite3_get_autocommit(db));
        engine::close(db);
        QCOMPARE(namesInFile(dir.databaseFile()), QStringList{QStringLiteral("kept")});
    }
};

QTEST_GUILESS_MAIN(TestTransactions)
#include "test_transactions.moc"
