#include "Session.h"

#include "CustomerListModel.h"
#include "Query.h"
#include "SearchIndexBuild.h"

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
}

Session::~Session() {
    // Its own connection to the file goes first.
    delete indexBuild_;
    // The lists run on the connections, which are members and would go first.
    delete adminModel_;
    delete customerList_;
    delete adminList_;
}

}  // namespace corvane
