#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "Error.h"
#include "SpreadsheetFormat.h"

namespace corvane {

// The spreadsheet application as the export command drives it: one new
// workbook, written cell by cell, saved under a path, closed, and the
// application ended. The members follow the order of the command's calls.
// Every member throws corvane::Error when it fails.
class SpreadsheetApp {
public:
    virtual ~SpreadsheetApp() = default;
    virtual void newWorkbook() = 0;                                      // "Workbooks", then "add"
    virtual void setVisible(bool visible) = 0;                           // "Visible"
    virtual void setCell(int row, int column, const QString& text) = 0;  // "cells", 1-based
    virtual void saveAs(const QString& path) = 0;      // "Activeworkbook", then "saveas"
    virtual void closeWorkbook(bool saveChanges) = 0;  // "Activeworkbook", then "close"
    virtual void quit() = 0;                           // "quit"

    // Called now and then while saveAs() writes the cells: how many are
    // written and how many there are. Returning false stops the save, which
    // then throws SaveCancelled and leaves a file at the path as it was.
    using SaveProgress = std::function<bool(qint64 done, qint64 total)>;
    virtual void setSaveProgress(SaveProgress progress) { (void)progress; }

    // What the user should know about the last save (cells that had to be
    // cut, for instance); empty when nothing.
    virtual QString saveNotice() const { return QString(); }
};

// The user stopped a save (see SpreadsheetApp::setSaveProgress).
class SaveCancelled : public Error {
public:
    SaveCancelled() : Error(QStringLiteral("已取消保存")) {}
};

// Creates the object; throws corvane::Error when it cannot. Tests replace the factory.
std::unique_ptr<SpreadsheetApp> createSpreadsheetApp();
using SpreadsheetFactory = std::function<std::unique_ptr<SpreadsheetApp>()>;
void setSpreadsheetFactoryForTesting(SpreadsheetFactory factory);  // empty = the real one

}  // namespace corvane
