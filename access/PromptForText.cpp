#include "PromptForText.h"

#include <optional>

#include "Dialogs.h"
#include "ModalScript.h"
#include "PromptDialog.h"

namespace corvane {

namespace {

// The same rule for the real dialog and for the test seam: only a confirmed
// answer reaches the caller, cut to what the edit box can hold.
bool deliver(const std::optional<QString>& answer, QString& value) {
    if (!answer) return false;
    value = answer->left(PromptDialog::kMaxLength);
    return true;
}

std::optional<QString> askUser(const QString& caption, const QString& prompt,
                               const QString& initial, QChar passwordChar) {
    // Built for this call only and destroyed on every way out, exceptions included.
    PromptDialog dialog(caption, prompt, initial, passwordChar, dialogOwner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.text();
}

}  // namespace

bool PromptForText(const QString& caption, const QString& prompt, QString& value,
                   QChar passwordChar) {
    if (ModalScript::active())
        return deliver(ModalScript::takePrompt({caption, prompt, passwordChar}), value);
    return deliver(askUser(caption, prompt, value, passwordChar), value);
}

}  // namespace corvane
