#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::team {

class TeamConnection;

// One version of the team database: the statements that bring the previous
// version to it. "{members}" and "{administrators}" in them stand for the
// two group roles (quoted), "{database}" for the database (quoted).
struct SchemaStep {
    int version = 0;
    QStringList statements;
};

// The schema all of Corvane's tables live in on the server.
inline constexpr char16_t kSchemaName[] = u"corvane";

// The two group roles of a team database (roles are the server's, shared by
// all its databases, so their names carry the database's): members add,
// edit, follow up, read, import and move single records into the recycle
// bin; administrators also delete everything, restore, empty the bin and
// manage colleagues. scripts/team-server.sh uses the same names.
QString memberGroupOf(const QString& database);
QString administratorGroupOf(const QString& database);

// Brings the team database to this program's version at log-in: creates
// Corvane's schema on an empty database (administrators only), upgrades an
// older one in a single transaction (administrators only), and refuses a
// database holding anything else, or made by a newer program, without
// changing it. Every refusal is a TeamError (Kind::Schema) in Chinese.
class TeamSchema {
public:
    enum class Outcome { UpToDate, Created, Upgraded };

    explicit TeamSchema(TeamConnection& connection);
    // With other steps than the program's (to test upgrades).
    TeamSchema(TeamConnection& connection, QList<SchemaStep> steps);

    Outcome prepare();

    // The version this program's steps reach.
    int targetVersion() const;
    // The version the database is at (0: no schema of ours).
    int currentVersion();
    // Whether the logged-in user belongs to the administrators' group (or
    // may create it, when there is none yet).
    bool isAdministrator();

    // The program's own steps.
    static const QList<SchemaStep>& programSteps();

private:
    void ensureGroups();
    void runSteps(int from);
    QString foreignObjects();
    QString expand(const QString& statement) const;

    TeamConnection& connection_;
    QList<SchemaStep> steps_;
    QString database_;
};

}  // namespace corvane::team
