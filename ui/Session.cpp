/*
 * Holds the connections and the objects working on them, and picks between the database file and
 * the team server. A session begins on the file; useTeam() swaps the three stores for the server's
 * and sets teamConnection_, and from then on isTeam() sends keyView(), importTarget() and
 * prepareSort() the other way. References obtained from records(), recycleBin() or followUps()
 * before useTeam() do not survive it, because the stores they refer to are destroyed.
 */
#include "Session.h"

#include "CustomerImport.h"
#include "CustomerListModel.h"
#include "FileCustomerRecords.h"
#include "Query.h"
#include "SearchIndexBuild.h"
#include "SortKeyPreparation.h"
#include "TeamConnection.h"
#include "TeamCustomerRecords.h"
#include "TeamCustomerView.h"
#include "TeamFollowUps.h"
#include "TeamImport.h"
#include "TeamRecycleBin.h"

namespace corvane {

Session::Session(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("session"));
    customerList_ = new Query(QStringLiteral("FDQuery1"), &customerConnection_, this);
    customerList_->setObjectName(QStringLiteral("FDQuery1"));
    adminList_ = new Query(QStringLiteral("FDQuery2admin"), &adminConnection_, this);
    adminList_->setObjectName(QStringLiteral("FDQuery2admin"));
    adminModel_ = new CustomerListModel(adminList_, this);
    adminModel_->setObjectName(QStringLiteral("DataSource2admin"));
    indexBuild_ = new SearchIndexBuild(this);
    records_ = std::make_unique<FileCustomerRecords>(customerConnection_);
    recycleBin_ = std::make_unique<FileRecycleBin>(customerConnection_);
    followUps_ = std::make_unique<FileFollowUps>(customerConnection_);
}

Query::KeyView Session::keyView(const CustomerViewSettings& viewSettings) {
    if (isTeam()) return team::teamCustomerView(*teamConnection_, viewSettings);
    return customerView(customerConnection_, viewSettings);
}

std::unique_ptr<ImportTarget> Session::importTarget() {
    if (isTeam()) return std::make_unique<team::TeamImportTarget>(openTeamWorkConnection());
    return std::make_unique<FileImportTarget>(customerConnection_);
}

void Session::prepareSort(QWidget* parent, const QString& column) {
    if (isTeam()) return;  // the server keeps its sort keys with every write
    prepareSortKeys(parent, customerConnection_, column);
}

void Session::useTeam(std::unique_ptr<team::TeamConnection> connection, const QString& caption,
                      const team::TeamSettings& settings, const QByteArray& password) {
    teamSettings_ = settings;
    teamPassword_ = password;
    records_ = std::make_unique<team::TeamCustomerRecords>(*connection);
    recycleBin_ = std::make_unique<team::TeamRecycleBin>(*connection);
    followUps_ = std::make_unique<team::TeamFollowUps>(*connection);
    // Moving the unique_ptr leaves the TeamConnection at the same address, so the reference handed
    // to the stores above still names a live object.
    teamConnection_ = std::move(connection);
    teamCaption_ = caption;
}

std::unique_ptr<team::TeamConnection> Session::openTeamWorkConnection() const {
    // Settings and password are there only after useTeam(), so callers need isTeam() to be true;
    // the assertion does nothing in release builds.
    Q_ASSERT(teamSettings_);
    return std::make_unique<team::TeamConnection>(*teamSettings_, teamPassword_);
}

Session::~Session() {
    // Its own connection to the file goes first.
    delete indexBuild_;
    // The lists run on the connections, which are members and would go first.
    delete adminModel_;
    // The model built on adminList_ is gone by now. Deleting a child also takes it off this
    // object's list, so ~QObject does not delete it twice.
    delete customerList_;
    delete adminList_;
    records_.reset();
    recycleBin_.reset();
    followUps_.reset();
}

}  // namespace corvane
