#pragma once

#include <QObject>

namespace corvane {

class ButtonBar;
struct RecordChange;
class CustomerGrid;
class EditingPanel;
class Session;
class StatusPanels;

// The button bar's 查询, 刷新, 添加 and 编辑, the loading of a grid row into
// the editing panel, and the pop-up menu's 删除选中信息. Add, edit and delete
// are one statement each; the list then puts the one changed key in place
// instead of running the listing again.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    RecordCommands(Session& session, EditingPanel& panel, CustomerGrid& grid, const ButtonBar& bar,
                   StatusPanels& status, QObject* parent = nullptr);

    void searchCustomers();
    // Lists all customers; the editing panel goes back to its empty boxes and
    // placeholder words (the search text stays).
    void refreshList();
    void addCustomer();
    void editCustomer();
    void deleteSelectedCustomer();
    // The grid's current row into the editing panel.
    void loadCurrentRecord();

private:
    // After 添加 or 编辑: says in panel 1 when the stored 类型 leaves the
    // record out of the status listings.
    void tellWhereTheRecordIsListed(qint64 key);
    // After a refused edit: the record as stored now, into the panel.
    void showCurrentRecord(const QString& key, const RecordChange& change);

    Session& session_;
    EditingPanel& panel_;
    CustomerGrid& grid_;
    const ButtonBar& bar_;
    StatusPanels& status_;
};

}  // namespace corvane
