#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "SheetLayout.h"
#include "SpreadsheetApp.h"

namespace corvane {

class CellSpool;

// Our spreadsheet application. Its one workbook is kept as a spool of cells in a
// scratch file while the cells arrive; saveAs() writes the spool into the file
// format that the path's suffix asks for: .xlsx (any case) as Office Open XML,
// any other name as an Excel 97-2003 .xls workbook, one sheet "Sheet1". Row 1
// holds the headings (see SheetLayout for the sheet's look and which columns
// hold numbers or date-times); every other value is a text cell. A save either
// completes or leaves an existing file at the path as it was.
class WorkbookWriter final : public SpreadsheetApp {
public:
    WorkbookWriter();
    ~WorkbookWriter() override;

    void newWorkbook() override;
    void setVisible(bool visible) override;
    // Cells come in order of rows, and within a row of columns, as the export
    // writes them; 1-based, up to the limits of .xlsx (a save as .xls checks its
    // own, smaller limits before it writes anything).
    void setCell(int row, int column, const QString& text) override;
    void saveAs(const QString& path) override;
    void closeWorkbook(bool saveChanges) override;
    void quit() override;
    void setSaveProgress(SaveProgress progress) override { saveProgress_ = std::move(progress); }
    // Says how many cells the last save cut to the 32,767 characters a cell
    // holds, and where the first of them is.
    QString saveNotice() const override { return saveNotice_; }

    bool isVisible() const { return visible_; }

private:
    void requireRunning() const;
    void requireWorkbook() const;

    std::unique_ptr<CellSpool> cells_;  // the open workbook, if any
    SheetLayout layout_;                // learnt as the cells arrive
    int lastRow_ = 0;
    int lastColumn_ = 0;
    int columnCount_ = 0;
    QString savedPath_;
    SaveProgress saveProgress_;
    QString saveNotice_;
    QStringList header_;  // the texts of row 1, to name a column in the notice
    bool visible_ = false;
    bool quit_ = false;
};

}  // namespace corvane
