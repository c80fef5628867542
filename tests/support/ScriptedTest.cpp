/*
 * Wraps each test in a modal script, ending it before the comparisons because a failed QCOMPARE
 * returns at once.
 */
#include "ScriptedTest.h"

#include <QTest>

#include "ModalScript.h"

namespace corvane::test {

void ScriptedTest::init() { ModalScript::begin(); }

void ScriptedTest::cleanup() {
    const int unused = ModalScript::unusedAnswers();
    const int unanswered = ModalScript::unansweredQuestions();
    ModalScript::end();
    QCOMPARE(unused, 0);
    QCOMPARE(unanswered, 0);
}

}  // namespace corvane::test
