#pragma once

// The two engines a behaviour test runs its table of cases on: a database
// file as a first log-in leaves it, and a team database on the test server
// whose schema an administrator's log-in made. Tests put on top what they
// drive (records, bin, follow-ups, import...) and compare what each engine
// gives.
#include <QDate>
#include <QTest>
#include <memory>

#include "AdminPassword.h"
#include "Connection.h"
#include "Database.h"
#include "SchemaUpdate.h"
#include "TeamConnection.h"
#include "TeamSchema.h"
#include "TeamTestServer.h"
#include "TestSupport.h"

namespace corvane::test {

// The database file, up to date, in a folder of its own.
struct FileDatabase {
    ScratchDir dir;
    Connection connection{QStringLiteral("FDConnection1")};

    FileDatabase() {
        configureConnection(connection, dir.databaseFile(), QStringLiteral("店里的钥匙"));
        createDatabase(connection, hashAdminPassword(QStringLiteral("123456")),
                       QDate::currentDate());
        schema::bringUpToDate(connection);
    }
};

// A fresh team database with Corvane's schema, its administrator logged in.
struct ServerDatabase {
    TeamTestServer& server;
    TeamTestDatabase db;
    std::unique_ptr<team::TeamConnection> administrator;

    explicit ServerDatabase(TeamTestServer& testServer)
        : server(testServer), db(testServer.createDatabase()) {
        administrator = std::make_unique<team::TeamConnection>(
            server.settings(db.name, db.administrator), db.administratorPassword);
        team::TeamSchema(*administrator).prepare();
    }
    // The member of the same database, logged in.
    std::unique_ptr<team::TeamConnection> member() const {
        return std::make_unique<team::TeamConnection>(server.settings(db.name, db.member),
                                                      db.memberPassword);
    }
};

// The table's two rows, "file" and "team", as the `kind` column.
inline void addEngineRows() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("team") << QStringLiteral("team");
}

// For init(): a "team" row needs the server (skipped when PostgreSQL 15 is
// missing from the machine).
#define TEAM_SERVER_REQUIRED_FOR_TEAM_ROW(server)                               \
    do {                                                                        \
        const char* row = QTest::currentDataTag();                              \
        if (row && QByteArrayView(row) == "team") TEAM_SERVER_REQUIRED(server); \
    } while (false)

}  // namespace corvane::test
