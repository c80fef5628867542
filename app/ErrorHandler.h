#pragma once

#include <QApplication>
#include <exception>
#include <utility>

namespace corvane {

// The application's default error handler: an error that leaves an event
// handler is shown in the error box and the program goes on.
void reportException(std::exception_ptr error);

// Runs one event handler; what it throws goes to the default handler.
template <class Handler>
void guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportException(std::current_exception());
    }
}

// The application object: whatever escapes an event's delivery reaches the
// default handler instead of ending the program.
class CorvaneApplication : public QApplication {
public:
    CorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace corvane
