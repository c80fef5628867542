#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "Connection.h"
#include "CustomerRecords.h"
#include "CustomerView.h"
#include "FollowUpStore.h"
#include "Query.h"
#include "RecycleBinStore.h"
#include "TeamSettings.h"

class QWidget;

namespace corvane {

namespace team {
class TeamConnection;
}

class CustomerListModel;
class ImportTarget;
class SearchIndexBuild;

// What a log-in produces and every command works on: the customer connection
// and the administrator's connection with their lists, the database file and
// its key, and the installation's values. The window hands it to its parts
// and commands, so that another engine can be handed in its place.
//
// Object names, as messages and tests know them: FDConnection1 / FDQuery1
// (customers), FDConnection2admin / FDQuery2admin (administrator),
// DataSource2admin (the administrator list's model).
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    Connection& customerConnection() { return customerConnection_; }
    Connection& adminConnection() { return adminConnection_; }
    Query* customerList() const { return customerList_; }
    Query* adminList() const { return adminList_; }
    CustomerListModel* adminModel() const { return adminModel_; }
    // The search index built in the background; stopped before anything
    // lets go of the file or replaces it.
    SearchIndexBuild* indexBuild() const { return indexBuild_; }
    // The customer records the commands add, edit and delete: the file's, or
    // the team server's once useTeam() was called.
    CustomerRecords& records() { return *records_; }
    // The recycle bin of the same engine.
    RecycleBinStore& recycleBin() { return *recycleBin_; }
    // The customers' contact history of the same engine.
    FollowUpStore& followUps() { return *followUps_; }

    // Team mode: the customers are on a PostgreSQL server shared with
    // colleagues, reached through `connection`; the file is not opened.
    // `settings` and `password` are kept in memory (never written) for
    // openTeamWorkConnection().
    void useTeam(std::unique_ptr<team::TeamConnection> connection, const QString& caption,
                 const team::TeamSettings& settings, const QByteArray& password);
    bool isTeam() const { return teamConnection_ != nullptr; }
    team::TeamConnection* teamConnection() const { return teamConnection_.get(); }
    // A further connection to the server as the same user, for long work on
    // a worker thread (backups, compaction): the window's own connection
    // stays with the window and its live list. Throws TeamError.
    std::unique_ptr<team::TeamConnection> openTeamWorkConnection() const;
    // Where an import plans its rows and writes them: the file, or the team
    // server through a work connection of its own. Throws TeamError.
    std::unique_ptr<ImportTarget> importTarget();
    // What the grid shows of a listing for the filter box and the column
    // sort, from the engine that holds the customers.
    Query::KeyView keyView(const CustomerViewSettings& viewSettings);
    // Readies the engine to sort by `column` (the file makes its sort keys,
    // with a progress dialog over `parent`).
    void prepareSort(QWidget* parent, const QString& column);

    // "团队：<user>@<host>/<database>", for the title bar and status panel 1.
    const QString& teamCaption() const { return teamCaption_; }

    // Set by the start-up sequence; nothing changes them afterwards.
    QString productId;         // "Velmora", part of the update page's address
    QString productTitle;      // "Corvane", the window caption's first part
    QString databasePassword;  // the key of the database file, from Corvane.ini
    QString databaseFile;      // <executable folder>/SQLiteTest.sdb
    QString siteHost;          // the update site, also shown on the about tab
    QString contactLink;       // the chat link of 功能订制

private:
    // Declared before the lists that run on them, so they outlive them.
    Connection customerConnection_{QStringLiteral("FDConnection1")};
    Connection adminConnection_{QStringLiteral("FDConnection2admin")};
    std::unique_ptr<team::TeamConnection> teamConnection_;
    QString teamCaption_;
    std::optional<team::TeamSettings> teamSettings_;
    QByteArray teamPassword_;
    // Declared after the connections it writes through.
    std::unique_ptr<CustomerRecords> records_;
    std::unique_ptr<RecycleBinStore> recycleBin_;
    std::unique_ptr<FollowUpStore> followUps_;
    Query* customerList_ = nullptr;
    Query* adminList_ = nullptr;
    CustomerListModel* adminModel_ = nullptr;
    SearchIndexBuild* indexBuild_ = nullptr;
};

}  // namespace corvane
