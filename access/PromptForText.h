#pragma once

#include <QChar>
#include <QString>

namespace corvane {

// The program's one modal input box: asks for one line of text under the
// given caption, with prompt shown below the edit box (no prompt line when
// it is empty). passwordChar 'n' shows the text as typed; any other character
// masks each typed character with itself. value is the initial text and, only
// when the user confirms with 确定 or Enter, receives the typed text; on
// 取消, Esc or the close button the result is false and value is untouched.
//
// While a ModalScript is active nothing is shown: the call is recorded and
// the queued answer stands for the user (nullopt for cancel), limited to the
// 255 characters the edit box would accept.
bool PromptForText(const QString& caption, const QString& prompt, QString& value,
                   QChar passwordChar);

}  // namespace corvane
