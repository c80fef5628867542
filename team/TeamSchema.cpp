/*
 * Decides at log-in whether the team database can be used, must be created or must be upgraded,
 * and does that work in one transaction under a server-wide lock. The state is read from the
 * system catalog and the SchemaVersion table, and compared with the last of the steps. Refusals
 * are thrown before anything is changed. On a new database the two group roles come first, then
 * the schema they own, then the steps, which run under the administrators' role.
 */
#include "TeamSchema.h"

#include <utility>

#include "TeamConnection.h"
#include "TeamError.h"

namespace corvane::team {

namespace {

// Taken for the whole preparation: two administrators logging in at once
// must not both create or upgrade.
const QString kLock = QStringLiteral("SELECT pg_advisory_xact_lock(7236029127)");

const QString kSchemaOid =
    QStringLiteral("SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = 'corvane'");
// The name is in lower case because PostgreSQL folds the unquoted corvane.SchemaVersion of the
// other statements to that, and the catalog holds the folded form.
const QString kVersionTableOid = QStringLiteral(
    "SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
    "c.relnamespace WHERE n.nspname = 'corvane' AND c.relname = 'schemaversion'");

// Anything in the database that is not the server's own: other schemas,
// and relations, functions or types in public. What an extension installed
// (pg_trgm, say) is not someone's data.
const QString kForeignObjects = QStringLiteral(
    "SELECT name FROM ("
    " SELECT n.oid, 'pg_namespace'::regclass AS catalog, nspname AS name FROM "
    "  pg_catalog.pg_namespace n WHERE nspname NOT IN ('public', 'information_schema', "
    "  'corvane') AND nspname NOT LIKE 'pg\\_%'"
    " UNION ALL SELECT c.oid, 'pg_class'::regclass, 'public.' || c.relname FROM "
    "  pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
    "  n.nspname = 'public'"
    " UNION ALL SELECT p.oid, 'pg_proc'::regclass, 'public.' || p.proname || '()' FROM "
    "  pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE "
    "  n.nspname = 'public'"
    " UNION ALL SELECT t.oid, 'pg_type'::regclass, 'public.' || t.typname FROM "
    "  pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace WHERE "
    "  n.nspname = 'public' AND t.typrelid = 0 AND t.typelem = 0"
    ") AS found WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = "
    " found.catalog AND d.objid = found.oid AND d.deptype = 'e') ORDER BY name LIMIT 6");

const QString kRoleExists = QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1");

// The server's limit for a name, in bytes.
constexpr int kMaxRoleNameBytes = 63;

[[noreturn]] void refuse(const QString& message) {
    throw TeamError(TeamError::Kind::Schema, message);
}

}  // namespace

QString memberGroupOf(const QString& database) { return database + QStringLiteral("_members"); }

// The suffix takes 15 bytes, the longer of the two, so a name that fits here also fits as the
// members' group. With the limit of 63 bytes that leaves 48 for the database name, the number
// given in prepare's message.
QString administratorGroupOf(const QString& database) {
    return database + QStringLiteral("_administrators");
}

TeamSchema::TeamSchema(TeamConnection& connection) : TeamSchema(connection, programSteps()) {}

// The steps must come in ascending order of version: targetVersion takes the last one as the
// highest, and runSteps runs them in the order of the list.
TeamSchema::TeamSchema(TeamConnection& connection, QList<SchemaStep> steps)
    : connection_(connection), steps_(std::move(steps)), database_(connection.database()) {}

int TeamSchema::targetVersion() const { return steps_.isEmpty() ? 0 : steps_.last().version; }

// Looks for the table in the catalog first, since selecting from a missing table is an error and
// would also abort the transaction prepare runs in. An empty table gives a NULL maximum, which
// becomes 0.
int TeamSchema::currentVersion() {
    if (connection_.scalar(kVersionTableOid).isNull()) return 0;
    return connection_.scalar(QStringLiteral("SELECT max(版本) FROM corvane.SchemaVersion"))
        .toInt();
}

// The group is looked up first because pg_has_role raises an error for a role that does not exist.
// Without the group, the right to create roles decides, as ensureGroups needs it.
bool TeamSchema::isAdministrator() {
    const QString group = administratorGroupOf(database_);
    if (connection_.scalar(kRoleExists, {group}).isNull())
        return connection_.scalar(QStringLiteral("SELECT rolcreaterole FROM pg_catalog.pg_roles "
                                                 "WHERE rolname = current_user")) ==
               QStringLiteral("t");
    // MEMBER counts direct and indirect membership. The server sends a boolean as the text "t" or
    // "f".
    return connection_.scalar(QStringLiteral("SELECT pg_has_role(current_user, $1, 'MEMBER')"),
                              {group}) == QStringLiteral("t");
}

// The names go in already quoted, so a step must write its placeholders without quotes around
// them.
QString TeamSchema::expand(const QString& statement) const {
    QString expanded = statement;
    expanded.replace(QStringLiteral("{members}"),
                     connection_.quoteIdentifier(memberGroupOf(database_)));
    expanded.replace(QStringLiteral("{administrators}"),
                     connection_.quoteIdentifier(administratorGroupOf(database_)));
    expanded.replace(QStringLiteral("{database}"), connection_.quoteIdentifier(database_));
    return expanded;
}

// Gives the names for prepare's message, or an empty string when there is nothing foreign. The
// query stops at six rows, one more than is shown: with seven foreign objects it returns six, five
// are named and the sixth only adds the dots.
QString TeamSchema::foreignObjects() {
    const TeamResult found = connection_.exec(kForeignObjects);
    QStringList names;
    for (int row = 0; row < found.rowCount() && row < 5; ++row) names << found.text(row, 0);
    if (found.rowCount() > 5) names << QStringLiteral("……");
    return names.join(QStringLiteral("、"));
}

// Roles outlive a dropped database, so either group may be there already; each statement runs only
// where its result is missing, as a second CREATE ROLE would fail and abort the transaction.
void TeamSchema::ensureGroups() {
    const QString members = memberGroupOf(database_);
    const QString administrators = administratorGroupOf(database_);
    const QString quotedMembers = connection_.quoteIdentifier(members);
    const QString quotedAdministrators = connection_.quoteIdentifier(administrators);
    if (connection_.scalar(kRoleExists, {members}).isNull())
        connection_.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedMembers));
    // The user is added only to a group made here. Where the group existed, isAdministrator has
    // already found the user in it.
    if (connection_.scalar(kRoleExists, {administrators}).isNull()) {
        connection_.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedAdministrators));
        // The administrator creating the team belongs to it.
        connection_.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(quotedAdministrators));
    }
    // Makes the administrators' group a member of the members' group, so whatever is granted to
    // members reaches administrators too.
    if (connection_.scalar(QStringLiteral("SELECT pg_has_role($1, $2, 'MEMBER')"),
                           {administrators, members}) != QStringLiteral("t"))
        connection_.exec(QStringLiteral("GRANT %1 TO %2").arg(quotedMembers, quotedAdministrators));
}

// Runs the steps above `from`: with from = 2 and steps 1 to 4, steps 3 and 4 run. It must be
// called inside a transaction, because SET LOCAL has no effect outside one.
void TeamSchema::runSteps(int from) {
    // Everything is created as the administrators' group, so that it
    // belongs to the team and not to whoever happened to log in first.
    connection_.exec(QStringLiteral("SET LOCAL ROLE %1")
                         .arg(connection_.quoteIdentifier(administratorGroupOf(database_))));
    for (const SchemaStep& step : steps_) {
        if (step.version <= from) continue;
        for (const QString& statement : step.statements) connection_.exec(expand(statement));
        // An UPDATE changes only rows that exist, so the first step has to leave a row in
        // SchemaVersion; otherwise the version would still read as 0 at the next log-in.
        connection_.exec(QStringLiteral("UPDATE corvane.SchemaVersion SET 版本 = $1"),
                         {step.version});
    }
    // Gives the rest of the transaction the logged-in user's own role again.
    connection_.exec(QStringLiteral("RESET ROLE"));
}

// The checks run from the ones every user must pass to the administrator's, so a member can log in
// to an up-to-date database without any special right.
TeamSchema::Outcome TeamSchema::prepare() {
    // The server would cut a longer group name short, and the two names
    // would no longer tell the database.
    if (administratorGroupOf(database_).toUtf8().size() > kMaxRoleNameBytes)
        refuse(QStringLiteral("团队数据库的名称“%1”太长，请换一个短一些的名称"
                              "（最多 48 个字节）。")
                   .arg(database_));
    TeamTransaction transaction(connection_);
    // Comes before the state is read: a check made earlier could be out of date by the time the
    // lock is granted. The server releases it when the transaction ends.
    connection_.exec(kLock);
    const bool schemaExists = !connection_.scalar(kSchemaOid).isNull();
    const bool versioned = !connection_.scalar(kVersionTableOid).isNull();
    // A corvane schema without its version table cannot be placed at any version, so no step could
    // be chosen for it.
    if (schemaExists && !versioned)
        refuse(QStringLiteral("团队数据库“%1”中已有一个不是 Corvane 建立的 corvane 架构，"
                              "Corvane 不会改动它。请使用一个空的数据库。")
                   .arg(database_));

    const int version = versioned ? currentVersion() : 0;
    const int target = targetVersion();
    if (version > target)
        refuse(QStringLiteral("团队数据库由更新版本的 Corvane 建立（版本 %1），"
                              "请先把本程序升级到最新版本。")
                   .arg(version));
    // With an empty list of steps the target is 0, so an unversioned database also ends here and
    // nothing is created.
    if (version == target) {
        transaction.commit();
        return Outcome::UpToDate;
    }

    // Asked only before the first creation. Once the version table exists, other schemas or
    // objects in public do not stop a log-in or an upgrade.
    if (!versioned) {
        const QString others = foreignObjects();
        if (!others.isEmpty())
            refuse(QStringLiteral("团队数据库“%1”中已有其他数据（%2），Corvane 不会改动它。"
                                  "请使用一个空的数据库。")
                       .arg(database_, others));
    }
    if (!isAdministrator())
        refuse(versioned ? QStringLiteral("团队数据库需要升级，请管理员先用这个版本的 Corvane "
                                          "登录一次。")
                         : QStringLiteral("团队数据库还没有建立，请管理员先登录一次。"));

    // The groups must exist before the schema, which names one of them as its owner.
    if (!versioned) {
        ensureGroups();
        connection_.exec(QStringLiteral("CREATE SCHEMA corvane AUTHORIZATION %1")
                             .arg(connection_.quoteIdentifier(administratorGroupOf(database_))));
        // Only the team may connect, where the database is the team's to
        // say so (its owner is the administrators' group or this user).
        const bool ownsDatabase =
            connection_.scalar(QStringLiteral("SELECT pg_has_role(current_user, datdba, 'USAGE') "
                                              "FROM pg_catalog.pg_database WHERE datname = "
                                              "current_database()")) == QStringLiteral("t");
        if (ownsDatabase) {
            const QString database = connection_.quoteIdentifier(database_);
            // PostgreSQL gives PUBLIC these two rights on a new database by default. Unless they
            // are taken away, the grant to the members would keep nobody out.
            connection_.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC")
                                 .arg(database));
            // Administrators are covered as well, through their group's membership in the members'
            // group.
            connection_.exec(
                QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2")
                    .arg(database, connection_.quoteIdentifier(memberGroupOf(database_))));
        }
    }
    // The version is 0 for a new database, so every step numbered above 0 runs.
    runSteps(version);
    transaction.commit();
    return versioned ? Outcome::Upgraded : Outcome::Created;
}

}  // namespace corvane::team
