#include "BusyPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "Connection.h"

namespace corvane {

namespace {

bool busy = false;

void statementStarting() {
    if (busy) return;
    busy = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // One restore for a whole burst of statements: when control is back in
    // the event loop.
    QTimer::singleShot(0, [] {
        busy = false;
        QGuiApplication::restoreOverrideCursor();
    });
}

}  // namespace

void installBusyPointer() { Connection::setStatementObserver(&statementStarting); }

}  // namespace corvane
