// The prompt window as built: layout from its font, keys, masking, limits.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "ModalScript.h"
#include "PromptDialog.h"
#include "ScriptedTest.h"
#include "TestSupport.h"

using corvane::ModalScript;
using corvane::PromptDialog;
using corvane::test::commitText;

namespace {

// It comes back as the window title and, when there is no prompt, as the accessible name of the
// edit box.
const QString kCaption = QStringLiteral("权限验证");
const QString kPrompt = QStringLiteral("输入管理密码");

// Measures the font the widget really has, so the expected positions below hold whichever font the
// platform picks for that point size.
int ascentOf(const QWidget& w) { return QFontMetrics(w.font()).ascent(); }

}  // namespace

// Each dialog is opened with show() rather than exec(), so the test function keeps control, can
// send keys itself, and can still read the dialog after it has closed, because it lives on the
// stack until the function returns.
class TestPromptDialog : public corvane::test::ScriptedTest {
    Q_OBJECT

private slots:
    // The null string of the second row selects the other branch of the test, where no label may
    // exist and the buttons move up.
    void layoutFollowsFontMetrics_data() {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("with prompt") << kPrompt;
        QTest::newRow("without prompt") << QString();
    }
    // Rebuilds the layout from two measured figures, the font's ascent and the edit box's
    // preferred height. With an ascent of 11 and a height of 22, the edit box starts at 12 and the
    // next row at 12 + 22 + 4 = 38. With a prompt the buttons start at 38 + 17 + 15 = 70 and the
    // dialog is 70 + 25 + 11 = 106 high; without one they start at 38 and it is 74 high.
    void layoutFollowsFontMetrics() {
        QFETCH(QString, prompt);
        PromptDialog dialog(kCaption, prompt, QString(), u'*');
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.font().pointSize(), 8);
        const int a = ascentOf(dialog);
        const int he = dialog.editBox()->sizeHint().height();
        // Both figures must come from one font, or the ascent of the dialog would say nothing
        // about the box placed below it.
        QCOMPARE(dialog.editBox()->font(), dialog.font());
        QCOMPARE(dialog.editBox()->geometry(), QRect(8, a + 1, 231, he));

        const int y1 = a + 1 + he + 4;
        int y2 = y1;
        if (!prompt.isEmpty()) {
            QVERIFY(dialog.promptLabel());
            QCOMPARE(dialog.promptLabel()->geometry(), QRect(8, y1, 240, 17));
            QCOMPARE(dialog.promptLabel()->text(), prompt);
            y2 = y1 + 17 + 15;
        } else {
            // The accessor alone could hide a label that was created and left empty, so the
            // children are searched as well.
            QVERIFY(!dialog.promptLabel());
            QVERIFY(dialog.findChildren<QLabel*>().isEmpty());
        }
        // 4 pixels between the buttons, 8 between 取消 and the right edge.
        QCOMPARE(dialog.okButton()->geometry(), QRect(256 - 2 * 75 - 12, y2, 75, 25));
        // The left edge is 256 - 75 - 8 = 173; the one of 确定 is 256 - 150 - 12 = 94, which ends
        // its 75 pixels at 169.
        QCOMPARE(dialog.cancelButton()->geometry(), QRect(256 - 75 - 8, y2, 75, 25));
        // QRect::right() is the last pixel inside the rectangle, here 168, hence the extra 1: 173
        // - 168 - 1 = 4.
        QCOMPARE(dialog.cancelButton()->x() - dialog.okButton()->geometry().right() - 1, 4);
        // The margin below the buttons is the font's ascent again, so the height changes with the
        // font while the width stays at 256.
        QCOMPARE(dialog.size(), QSize(256, y2 + 25 + a));
    }

    // Neither dialog is shown: the geometry must already be final when the constructor returns.
    // Without a prompt the buttons take the very place of the label, so the height drops by its 17
    // pixels and the 15 below it.
    void emptyPromptMakesTheDialogShorterByLabelAndGap() {
        PromptDialog with(kCaption, kPrompt, QString(), u'*');
        PromptDialog without(kCaption, QString(), QString(), u'*');
        QCOMPARE(with.height() - without.height(), 17 + 15);
        QCOMPARE(without.okButton()->y(), with.promptLabel()->y());
    }

    void windowHasAFixedDialogBorder() {
        PromptDialog dialog(kCaption, kPrompt, QString(), u'*');
        QCOMPARE(dialog.windowTitle(), kCaption);
        QVERIFY(dialog.isWindow());
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // This hint switches off the default title bar buttons, so that only those asked for by
        // name appear.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    }

    void opensCentredOnTheScreen() {
        PromptDialog dialog(kCaption, kPrompt, QString(), u'*');
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint offset = dialog.geometry().center() - screen.center();
        // QRect::center() rounds to whole pixels when a side has an even length, so each axis may
        // be off by one; manhattanLength() adds the two axes.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The owner sits in the top left corner so that centring on the owner would normally give
    // another place than centring on the screen. The dialog is declared after it and so destroyed
    // before it; in the other order the owner would try to delete a child that lives on the stack.
    void isOwnedByAndStaysInFrontOfItsOwner() {
        QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        owner.setGeometry(10, 10, 300, 200);
        owner.show();
        PromptDialog dialog(kCaption, kPrompt, QString(), u'*', &owner);
        QCOMPARE(dialog.parentWidget(), &owner);
        QVERIFY(dialog.isWindow());
        // The flag must be passed on from the owner, since a window that stays on top could
        // otherwise cover its own dialog.
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Wherever the owner is, the dialog is centred on the screen.
        const QRect screen = owner.screen()->availableGeometry();
        QVERIFY((dialog.geometry().center() - screen.center()).manhattanLength() <= 2);
    }

    void promptLabelIsGreyAndNotWrapped() {
        PromptDialog dialog(kCaption, kPrompt, QString(), u'*');
        QLabel* label = dialog.promptLabel();
        const QColor grey = dialog.palette().color(QPalette::Disabled, QPalette::WindowText);
        // If the palette gave both groups the same colour, the two comparisons below would pass
        // for an ordinary label too.
        QVERIFY(grey != dialog.palette().color(QPalette::Active, QPalette::WindowText));
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), grey);
        // The inactive group counts as well, or the label would change colour when the window
        // loses the focus.
        QCOMPARE(label->palette().color(QPalette::Inactive, QPalette::WindowText), grey);
        QVERIFY(!label->wordWrap());
        // Plain text keeps a prompt with angle brackets from being drawn as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void longPromptIsCutAtTheLabelsEdge() {
        const QString longPrompt = QStringLiteral("输入管理密码").repeated(20);
        PromptDialog dialog(kCaption, longPrompt, QString(), u'*');
        PromptDialog shortOne(kCaption, kPrompt, QString(), u'*');
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel* label = dialog.promptLabel();
        // Makes sure that the 120 characters really are wider than the label in this font;
        // otherwise nothing would be cut and the test would prove nothing.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(longPrompt) > 240);
        QCOMPARE(label->text(), longPrompt);  // cut when drawn, not elided
        QCOMPARE(label->size(), QSize(240, 17));
        QCOMPARE(dialog.size(), shortOne.size());
        // The label's last pixel is 8 + 240 - 1 = 247, inside the width of 256.
        QVERIFY(label->geometry().right() < dialog.width());
    }

    void initialTextIsSelectedAndEditHasFocus() {
        PromptDialog dialog(kCaption, kPrompt, QStringLiteral("old"), u'n');
        dialog.show();
        // Waiting for exposure would not be enough here: QApplication::focusWidget() stays null
        // until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.editBox());
        QCOMPARE(dialog.editBox()->selectedText(), QStringLiteral("old"));
        // The typed text replaces the old one only because that is selected; without the selection
        // both would end up in the box.
        QTest::keyClicks(dialog.editBox(), QStringLiteral("new"));
        QCOMPARE(dialog.text(), QStringLiteral("new"));
    }

    // Every Tab goes to the widget that has the focus at that moment, so each step starts from the
    // result of the last one. The final Tab checks that the order wraps round to the edit box.
    void tabOrderIsEditThenOkThenCancel() {
        PromptDialog dialog(kCaption, kPrompt, QString(), u'n');
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.editBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.okButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.cancelButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.editBox());
    }

    void closing_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        // The names are local to this function, so closing() switches on the bare values 0 to 5 in
        // this order. A change to the order has to be made in both places.
        enum { Return, Enter, OkClick, Escape, CancelClick, CloseButton };
        QTest::newRow("Enter key") << int(Return) << "abc" << int(QDialog::Accepted);
        QTest::newRow("keypad Enter") << int(Enter) << "abc" << int(QDialog::Accepted);
        QTest::newRow("确定") << int(OkClick) << "abc" << int(QDialog::Accepted);
        // An empty box is a valid answer and must not be taken for a cancel.
        QTest::newRow("确定 with empty box") << int(OkClick) << "" << int(QDialog::Accepted);
        QTest::newRow("Enter with empty box") << int(Return) << "" << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Escape) << "abc" << int(QDialog::Rejected);
        QTest::newRow("取消") << int(CancelClick) << "abc" << int(QDialog::Rejected);
        QTest::newRow("close button") << int(CloseButton) << "abc" << int(QDialog::Rejected);
    }
    void closing() {
        QFETCH(int, how);
        QFETCH(QString, typed);
        QFETCH(int, result);
        PromptDialog dialog(kCaption, kPrompt, QString(), u'*');
        // The exact count of one below catches a key that is handled twice, for instance by the
        // edit box and then again by the default button.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.editBox(), typed);
        switch (how) {
            case 0:
                QTest::keyClick(dialog.editBox(), Qt::Key_Return);
                break;
            case 1:
                // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so each
                // needs a row of its own.
                QTest::keyClick(dialog.editBox(), Qt::Key_Enter, Qt::KeypadModifier);
                break;
            case 2:
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
                break;
            case 3:
                QTest::keyClick(dialog.editBox(), Qt::Key_Escape);
                break;
            case 4:
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
                break;
            case 5:
                // Closing a visible QDialog runs reject(), which is why the signal is expected
                // here too, with Rejected.
                QVERIFY(dialog.close());
                break;
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!dialog.isVisible());
        // The text stays readable after a rejection as well, so a caller has to go by the result
        // and not by whether there is text.
        QCOMPARE(dialog.text(), typed);
    }

    // Takes three ways into the box, since each inserts text differently: single key presses, one
    // paste of 300 characters, and committed text. The box is cleared in between, because a full
    // one would refuse the next text whatever its length.
    void typingAndPastingStopAt255Characters() {
        PromptDialog dialog(kCaption, QString(), QString(), u'n');
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.editBox(), QString(300, u'x'));
        QCOMPARE(dialog.text(), QString(255, u'x'));

        dialog.editBox()->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("长").repeated(300));
        dialog.editBox()->paste();
        QCOMPARE(dialog.text(), QStringLiteral("长").repeated(255));

        dialog.editBox()->clear();
        // One character over the limit is the smallest input that must be cut.
        commitText(dialog.editBox(), QStringLiteral("字").repeated(256));
        QCOMPARE(dialog.text().size(), 255);
    }

    // The value goes in through the constructor and not through key events; of 256 characters the
    // first 255 are kept.
    void initialValueIsLimitedLikeTyping() {
        PromptDialog dialog(kCaption, kPrompt, QString(256, u'a'), u'n');
        QCOMPARE(dialog.text(), QString(255, u'a'));
    }

    // Only a small n turns masking off; any other character in the table becomes the mask itself,
    // repeated once for each character typed.
    void masking_data() {
        QTest::addColumn<QChar>("passwordChar");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("n shows plain text") << QChar(u'n') << "Ab 12"
                                            << "Ab 12";
        QTest::newRow("* masks") << QChar(u'*') << "Ab 12"
                                 << "*****";
        QTest::newRow("a letter masks") << QChar(u'x') << "Ab 12"
                                        << "xxxxx";
        // The comparison with n respects case, so a capital N is an ordinary mask character.
        QTest::newRow("capital N masks") << QChar(u'N') << "abc"
                                         << "NNN";
        QTest::newRow("non-Latin masks") << QChar(u'◆') << "abc"
                                         << "◆◆◆";
        QTest::newRow("Chinese masked") << QChar(u'*') << "管理员"
                                        << "***";
        QTest::newRow("Chinese plain") << QChar(u'n') << "管理员"
                                       << "管理员";
    }
    // Checks the real text and the displayed text separately, because masking may change only what
    // is drawn: with * the box holds "Ab 12" and shows five stars.
    void masking() {
        QFETCH(QChar, passwordChar);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        PromptDialog dialog(kCaption, kPrompt, QString(), passwordChar);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        bool ascii = true;
        // QTest::keyClicks can only produce characters that have a plain key, so a text with even
        // one character from 0x80 up is committed as a whole instead.
        for (QChar c : typed) ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(dialog.editBox(), typed);
        else
            commitText(dialog.editBox(), typed);
        QCOMPARE(dialog.text(), typed);
        QCOMPARE(dialog.editBox()->displayText(), shown);
        QCOMPARE(dialog.editBox()->echoMode(),
                 passwordChar == u'n' ? QLineEdit::Normal : QLineEdit::Password);
    }

    void controlsHaveAccessibleNames_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("editName");
        QTest::newRow("prompt names the edit box") << kPrompt << kPrompt;
        QTest::newRow("caption when no prompt") << QString() << kCaption;
    }
    void controlsHaveAccessibleNames() {
        QFETCH(QString, prompt);
        QFETCH(QString, editName);
        PromptDialog dialog(kCaption, prompt, QString(), u'*');
        // The box has no caption of its own, so a screen reader gets the prompt or, failing that,
        // the window's caption.
        QCOMPARE(dialog.editBox()->accessibleName(), editName);
        QCOMPARE(dialog.okButton()->accessibleName(), QStringLiteral("确定"));
        QCOMPARE(dialog.cancelButton()->accessibleName(), QStringLiteral("取消"));
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
        // The default button is the one QDialog presses when Enter is struck in the edit box.
        QVERIFY(dialog.okButton()->isDefault());
    }
};

QTEST_MAIN(TestPromptDialog)
#include "tst_promptdialog.moc"
