#pragma once

#include <QObject>

namespace corvane::test {

// Base of test classes whose tests run under the modal seam: every test
// starts a fresh script and must use every answer it queued and leave no
// question unanswered.
class ScriptedTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
};

}  // namespace corvane::test
