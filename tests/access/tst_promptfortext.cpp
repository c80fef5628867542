// PromptForText as its callers see it: through the test seam, which stands
// in for the user and must follow the same value rules as the dialog.
#include <QApplication>
#include <QTest>
#include <optional>

#include "ModalScript.h"
#include "PromptForText.h"
#include "ScriptedTest.h"

using corvane::ModalScript;
using corvane::PromptForText;

// Lets QTest keep the optional in a data column, which stores its values by meta type.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPromptForText : public corvane::test::ScriptedTest {
    Q_OBJECT

private slots:
    // An optional without a value stands for cancel, while one that holds an empty string is OK
    // pressed on an empty box. The two must stay apart, since only the second may overwrite the
    // caller's value.
    void answers_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("value");
        const QString before = QStringLiteral("before");
        // The trailing space must survive: the entry is handed back untrimmed.
        QTest::newRow("OK with text") << std::optional<QString>(QStringLiteral("Secret 1 ")) << true
                                      << QStringLiteral("Secret 1 ");
        QTest::newRow("OK with Chinese")
            << std::optional<QString>(QStringLiteral("管理员")) << true << QStringLiteral("管理员");
        QTest::newRow("OK with empty box")
            << std::optional<QString>(QString()) << true << QString();
        QTest::newRow("cancel leaves value") << std::optional<QString>() << false << before;
        QTest::newRow("longer than the box holds")
            << std::optional<QString>(QString(300, u'7')) << true << QString(255, u'7');
    }
    // The variable starts with a known text, so the cancel row can tell "left alone" from "set to
    // empty". The 300 sevens come back as 255, the same limit that the dialog's edit box has.
    void answers() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, result);
        QFETCH(QString, value);
        ModalScript::queuePrompt(answer);
        QString entry = QStringLiteral("before");
        QCOMPARE(
            PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry, u'*'),
            result);
        QCOMPARE(entry, value);
    }

    // Answers are used up in the order in which they were queued, so the first call gets the text
    // and the second the cancel. Both calls are recorded, in call order, including the one that
    // was cancelled.
    void recordsWhatWouldHaveBeenShown() {
        ModalScript::queuePrompt(QStringLiteral("old"));
        ModalScript::queuePrompt(std::nullopt);
        QString entry;
        QVERIFY(
            PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry, u'*'));
        QString second;
        QVERIFY(!PromptForText(QStringLiteral("更改密码"), QStringLiteral("输入新管理密码"), second,
                               u'n'));
        const auto& prompts = ModalScript::prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].caption, QStringLiteral("权限验证"));
        QCOMPARE(prompts[0].prompt, QStringLiteral("输入管理密码"));
        QCOMPARE(prompts[0].passwordChar, QChar(u'*'));
        QCOMPARE(prompts[1].caption, QStringLiteral("更改密码"));
        QCOMPARE(prompts[1].prompt, QStringLiteral("输入新管理密码"));
        QCOMPARE(prompts[1].passwordChar, QChar(u'n'));
    }

    void scriptedPromptShowsNoWindow() {
        ModalScript::queuePrompt(QStringLiteral("x"));
        QString entry;
        QVERIFY(PromptForText(QStringLiteral("权限验证"), QString(), entry, u'*'));
        // topLevelWidgets() lists hidden windows too, so a dialog that was built but never shown
        // would fail this check.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Nothing is queued here, so the call has to return at once with false, keep the caller's
    // value and count the question as unanswered instead of waiting for a user.
    void unansweredPromptCountsAsCancel() {
        QString entry = QStringLiteral("kept");
        QVERIFY(!PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry,
                               u'*'));
        QCOMPARE(entry, QStringLiteral("kept"));
        QCOMPARE(ModalScript::unansweredQuestions(), 1);
        ModalScript::begin();  // the missing answer was the point of this test
    }
};

QTEST_MAIN(TestPromptForText)
#include "tst_promptfortext.moc"
