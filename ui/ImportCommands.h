#pragma once

#include <QObject>

class QWidget;

namespace corvane {

class CustomerGrid;
class EditingPanel;
class Session;

// 导入 → 从 Excel 或 CSV 导入…: choose a file, read it once for the preview
// (every row decided against the table as it is), let the user confirm the
// headings, the matching, the file's own words and the duplicate choice,
// import every row in one transaction as planned, then list all records and
// sum up.
class ImportCommands : public QObject {
    Q_OBJECT
public:
    ImportCommands(Session& session, const EditingPanel& panel, CustomerGrid& grid, QWidget* owner);

    void importCustomers();

private:
    Session& session_;
    const EditingPanel& panel_;
    CustomerGrid& grid_;
    QWidget* owner_;
};

}  // namespace corvane
