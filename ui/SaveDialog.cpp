/*
 * Gets a path to write to from the user and lets it through only after two checks. execute() has
 * choose() fill fileName_, from the script when ModalScript is active and from a QFileDialog
 * otherwise, then turns down the program's own files and asks before an existing one is replaced.
 * fileName_ is both the suggestion going in and the result coming out, so it has to be set again
 * before the next use.
 */
#include "SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "Dialogs.h"
#include "ModalScript.h"
#include "OwnFiles.h"

namespace corvane {

SaveDialog::SaveDialog(QObject* parent) : QObject(parent) {}

void SaveDialog::setFilter(const QString& filter) { filter_ = filter; }

void SaveDialog::setDefaultExt(const QString& extension) { defaultExt_ = extension; }

void SaveDialog::setFileName(const QString& fileName) { fileName_ = fileName; }

QStringList SaveDialog::nameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs, so a last label without a pattern is dropped and an empty filter
    // gives an empty list. "xls|*.xls;*.xlsx" becomes "xls (*.xls *.xlsx)", since Qt separates
    // patterns by spaces.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return result;
}

// A name typed without an extension gets the default one, as the dialog
// itself does.
QString SaveDialog::withDefaultExt(const QString& path) const {
    if (defaultExt_.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + defaultExt_;
}

bool SaveDialog::execute(QWidget* owner) {
    if (!choose(owner)) return false;
    // Whatever way the name came (picked, typed, scripted): never one of the
    // program's own files, and an existing file only after 是.
    if (OwnFiles::ofThisProgram().contains(fileName_)) {
        messageBox(owner, OwnFiles::refusal(fileName_), applicationTitle(), BoxIcon::Warning,
                   QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    // exists() follows a link and is false when its target is missing, so isSymLink() makes such a
    // link raise the question too.
    if (QFileInfo::exists(fileName_) || QFileInfo(fileName_).isSymLink()) {
        const auto answer =
            messageBox(owner, OwnFiles::replaceQuestion(fileName_), applicationTitle(),
                       BoxIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
    }
    return true;
}

bool SaveDialog::choose(QWidget* owner) {
    if (ModalScript::active()) {
        const QString initial =
            directory_.isEmpty() ? fileName_ : QDir(directory_).filePath(fileName_);
        const auto chosen = ModalScript::takeSaveFile(initial, defaultExt_);
        if (!chosen) return false;
        fileName_ = withDefaultExt(*chosen);
        return true;
    }

    QFileDialog dialog(owner ? owner : dialogOwner());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // execute() asks about replacing a file itself; the dialog's own question would come on top of
    // it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(filter_));
    dialog.setDefaultSuffix(defaultExt_);
    if (!directory_.isEmpty()) dialog.setDirectory(directory_);
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace corvane
