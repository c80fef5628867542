#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "Dialogs.h"

class QDialog;

namespace corvane {

// The seam through which tests stand in for the user at every modal point of
// the program: message boxes, the text prompt, the save dialog and the
// desktop's address handler. While a script is active nothing modal is shown;
// what would have been shown is recorded, and the queued answers are used in
// order. Each test begins a script and ends it, which clears everything.
class ModalScript {
public:
    struct Box {
        QString caption;
        QString text;
        BoxIcon icon;
        QMessageBox::StandardButtons buttons;
    };
    struct PromptCall {
        QString caption;
        QString prompt;
        QChar passwordChar;
    };

    static void begin();
    static void end();
    static bool active();

    // Message boxes. A box with the OK button alone needs no answer.
    static void queueButton(QMessageBox::StandardButton answer);
    static QList<Box>& boxes();

    // The text prompt: OK with a text, or Cancel (nullopt).
    static void queuePrompt(std::optional<QString> answer);
    static QList<PromptCall>& prompts();

    // The save dialog: a chosen path, or cancel (nullopt).
    static void queueSaveFile(std::optional<QString> path);
    // What the save dialog was opened with (initial name, default suffix).
    static QStringList& saveDialogs();

    // The program's own dialogs: the queued actor gets the dialog, fully
    // built, instead of the user; it fills it in, presses its buttons and
    // returns the result (QDialog::Accepted or Rejected).
    using DialogActor = std::function<int(QDialog& dialog)>;
    static void queueDialog(DialogActor actor);
    // The window titles of the dialogs shown, in order.
    static QStringList& dialogs();

    // The open dialog: a chosen path, or cancel (nullopt).
    static void queueOpenFile(std::optional<QString> path);
    // What the open dialog was opened with ("folder|filter;;filter...").
    static QStringList& openDialogs();

    // Addresses handed to the desktop, and whether the desktop accepts them.
    static QList<QUrl>& openedUrls();
    static void setOpenUrlResult(bool ok);

    // Used by the program's seams, not by tests.
    static QMessageBox::StandardButton takeButton(const Box& box,
                                                  QMessageBox::StandardButton fallback);
    static std::optional<QString> takePrompt(const PromptCall& call);
    static std::optional<QString> takeSaveFile(const QString& initialName,
                                               const QString& defaultSuffix);
    static bool recordOpenUrl(const QUrl& url);
    // Shows a dialog modally, or hands it to the queued actor while a script
    // is active (Rejected when none is queued).
    static int execDialog(QDialog& dialog);
    static std::optional<QString> takeOpenFile(const QString& folder, const QStringList& filters);

    // Answers queued but never used, and questions asked without an answer:
    // a test that ends with either is wrong.
    static int unusedAnswers();
    static int unansweredQuestions();
};

}  // namespace corvane
