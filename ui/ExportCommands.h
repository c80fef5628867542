#pragma once

#include <QObject>
#include <QString>

class QTableView;
class QWidget;

namespace corvane {

class CustomerGrid;
class SaveDialog;
class StatusPanels;

// 导出Excel: the customer list behind a grid, written cell by cell into a new
// workbook of the spreadsheet application and saved under a name the user
// chooses (SaveDialog1).
class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(CustomerGrid& grid, StatusPanels& status, QWidget* owner);

    void exportToSpreadsheet();
    // Writes the list behind `grid` to a spreadsheet file the user chooses
    // (returns true unless the spreadsheet writer could not be created).
    bool exportGrid(QTableView* grid, const QString& sheetName);

private:
    CustomerGrid& grid_;
    StatusPanels& status_;
    QWidget* owner_;
    SaveDialog* saveDialog_ = nullptr;
};

}  // namespace corvane
