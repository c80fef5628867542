#pragma once

#include <QObject>

class QWidget;

namespace corvane {

class CustomerGrid;
class RecordCommands;
class ReportTab;
class SafetyCommands;
class Session;
class StatusPanels;

// 工具: 优化数据库碎片, 查看数据库信息 and 特殊功能 → 删除数据库所有信息.
class MaintenanceCommands : public QObject {
    Q_OBJECT
public:
    MaintenanceCommands(Session& session, CustomerGrid& grid, RecordCommands& records,
                        ReportTab& report, StatusPanels& status, SafetyCommands& safety,
                        QWidget* owner);

    void compactDatabase();
    void showDatabaseInfo();
    // After the question, every record goes into the recycle bin.
    void deleteAllCustomers();

private:
    void compactTeamDatabase();
    void deleteAllOnServer();

    Session& session_;
    CustomerGrid& grid_;
    RecordCommands& records_;
    ReportTab& report_;
    StatusPanels& status_;
    SafetyCommands& safety_;
    QWidget* owner_;
};

}  // namespace corvane
