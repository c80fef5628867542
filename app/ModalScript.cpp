/*
 * Keeps the queued answers and the record of what was asked in one state for the whole process. A
 * test calls begin(), queues its answers, drives the program and reads the records and counters
 * before end() wipes them. The take functions and execDialog() share one path: record the call,
 * then use the oldest answer of their own queue. When that queue is empty they count an unanswered
 * question and return a fallback or a cancel, so a test is not left waiting.
 */
#include "ModalScript.h"

#include <QDialog>
#include <QQueue>

namespace corvane {

namespace {

struct State {
    bool active = false;
    QQueue<QMessageBox::StandardButton> buttons;
    QQueue<std::optional<QString>> promptAnswers;
    QQueue<std::optional<QString>> saveAnswers;
    QQueue<std::optional<QString>> openAnswers;
    QStringList openDialogs;
    QList<ModalScript::Box> boxes;
    QList<ModalScript::PromptCall> prompts;
    QStringList saveDialogs;
    QQueue<ModalScript::DialogActor> dialogActors;
    QStringList dialogs;
    QList<QUrl> urls;
    // Not a queue: the value holds for every address until it is set again or the state is reset.
    bool openUrlResult = true;
    // One count shared by all kinds of question.
    int unanswered = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void ModalScript::begin() {
    // The reset drops whatever an earlier script left behind; it also clears the active flag, so
    // the flag is set after it.
    state() = State();
    state().active = true;
}

// The state object is overwritten, not replaced, so references from boxes() and the other
// accessors stay valid but now see empty lists.
void ModalScript::end() { state() = State(); }

bool ModalScript::active() { return state().active; }

void ModalScript::queueButton(QMessageBox::StandardButton answer) {
    state().buttons.enqueue(answer);
}

QList<ModalScript::Box>& ModalScript::boxes() { return state().boxes; }

void ModalScript::queuePrompt(std::optional<QString> answer) {
    state().promptAnswers.enqueue(std::move(answer));
}

QList<ModalScript::PromptCall>& ModalScript::prompts() { return state().prompts; }

void ModalScript::queueSaveFile(std::optional<QString> path) {
    state().saveAnswers.enqueue(std::move(path));
}

QStringList& ModalScript::saveDialogs() { return state().saveDialogs; }

void ModalScript::queueDialog(DialogActor actor) { state().dialogActors.enqueue(std::move(actor)); }

QStringList& ModalScript::dialogs() { return state().dialogs; }

int ModalScript::execDialog(QDialog& dialog) {
    State& s = state();
    // Without a script the dialog runs normally and nothing is recorded.
    if (!s.active) return dialog.exec();
    s.dialogs.append(dialog.windowTitle());
    if (s.dialogActors.isEmpty()) {
        ++s.unanswered;
        return QDialog::Rejected;
    }
    // Taken first: the actor may open further dialogs of its own.
    const DialogActor actor = s.dialogActors.dequeue();
    return actor(dialog);
}

void ModalScript::queueOpenFile(std::optional<QString> path) {
    state().openAnswers.enqueue(std::move(path));
}

QStringList& ModalScript::openDialogs() { return state().openDialogs; }

std::optional<QString> ModalScript::takeOpenFile(const QString& folder, const QStringList& filters) {
    State& s = state();
    s.openDialogs.append(folder + QLatin1Char('|') + filters.join(QLatin1String(";;")));
    if (s.openAnswers.isEmpty()) {
        ++s.unanswered;
        return std::nullopt;
    }
    return s.openAnswers.dequeue();
}

QList<QUrl>& ModalScript::openedUrls() { return state().urls; }

void ModalScript::setOpenUrlResult(bool ok) { state().openUrlResult = ok; }

QMessageBox::StandardButton ModalScript::takeButton(const Box& box,
                                                    QMessageBox::StandardButton fallback) {
    State& s = state();
    s.boxes.append(box);
    // Returns before the queue is touched, so an answer meant for a later box is not used up. OK
    // together with Cancel does not match and does take an answer.
    if (box.buttons == QMessageBox::Ok) return QMessageBox::Ok;
    if (s.buttons.isEmpty()) {
        ++s.unanswered;
        return fallback;
    }
    return s.buttons.dequeue();
}

std::optional<QString> ModalScript::takePrompt(const PromptCall& call) {
    State& s = state();
    s.prompts.append(call);
    // A queued nullopt and an empty queue both read as cancel to the caller, but only the empty
    // queue counts as unanswered.
    if (s.promptAnswers.isEmpty()) {
        ++s.unanswered;
        return std::nullopt;
    }
    return s.promptAnswers.dequeue();
}

std::optional<QString> ModalScript::takeSaveFile(const QString& initialName,
                                                 const QString& defaultSuffix) {
    State& s = state();
    s.saveDialogs.append(initialName + QLatin1Char('|') + defaultSuffix);
    if (s.saveAnswers.isEmpty()) {
        ++s.unanswered;
        return std::nullopt;
    }
    return s.saveAnswers.dequeue();
}

bool ModalScript::recordOpenUrl(const QUrl& url) {
    // The address is recorded even when the result is set to false.
    state().urls.append(url);
    return state().openUrlResult;
}

int ModalScript::unusedAnswers() {
    const State& s = state();
    // Sums all five queues, so one leftover answer of any kind makes the result non-zero.
    return static_cast<int>(s.buttons.size() + s.promptAnswers.size() + s.saveAnswers.size() +
                            s.dialogActors.size() + s.openAnswers.size());
}

int ModalScript::unansweredQuestions() { return state().unanswered; }

}  // namespace corvane
