#include "IndexSchema.h"

#include <limits>

#include "SearchTerms.h"

namespace corvane::search::schema {

namespace {

QString columns(const QString& prefix) {
    QStringList out;
    for (const QString& column : searchedColumns()) out << prefix + column;
    return out.join(u',');
}

// Bulk work (deleting every customer) sets the flag inside its own
// transaction and takes care of the index itself.
const QString kWhenNoting =
    QStringLiteral("WHEN (SELECT paused FROM search_index_pause) IS NOT 1 ");

// Notes a record as the index knows it, unless already noted: the first note
// since the last catch-up holds what the index holds. No conflict clause: an
// outer INSERT OR REPLACE would turn an OR IGNORE here into a replace.
QString noteKnown(const QString& key, const QString& values) {
    return QStringLiteral(
               "INSERT INTO search_index_pending(序号, indexed, %1) SELECT %2, 1, %3 WHERE NOT "
               "EXISTS (SELECT 1 FROM search_index_pending WHERE 序号 = %2); ")
        .arg(columns(QString()), key, values);
}

// Notes the stored record under `key`, if any: one that an INSERT OR REPLACE
// or an UPDATE OR REPLACE is about to replace without a delete trigger.
QString noteStored(const QString& key, const QString& condition) {
    return QStringLiteral(
               "INSERT INTO search_index_pending(序号, indexed, %1) SELECT 序号, 1, %1 FROM "
               "MyTable WHERE 序号 = %2%3 AND NOT EXISTS (SELECT 1 FROM search_index_pending "
               "WHERE 序号 = %2); ")
        .arg(columns(QString()), key, condition);
}

// Notes a record the index does not know yet.
QString noteNew(const QString& key) {
    return QStringLiteral(
               "INSERT INTO search_index_pending(序号, indexed) SELECT %1, 0 WHERE NOT EXISTS "
               "(SELECT 1 FROM search_index_pending WHERE 序号 = %1); ")
        .arg(key);
}

QStringList noteStatements() {
    const QString of = QStringLiteral("OF 序号,") + columns(QString()) + u' ';
    return {
        QStringLiteral("CREATE TRIGGER search_index_note_replaced BEFORE INSERT ON MyTable ") +
            kWhenNoting + QStringLiteral("BEGIN ") +
            noteStored(QStringLiteral("new.序号"), QString()) + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER search_index_note_insert AFTER INSERT ON MyTable ") +
            kWhenNoting + QStringLiteral("BEGIN ") + noteNew(QStringLiteral("new.序号")) +
            QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER search_index_note_delete BEFORE DELETE ON MyTable ") +
            kWhenNoting + QStringLiteral("BEGIN ") +
            noteKnown(QStringLiteral("old.序号"), columns(QStringLiteral("old."))) +
            QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER search_index_note_update_before BEFORE UPDATE ") + of +
            QStringLiteral("ON MyTable ") + kWhenNoting + QStringLiteral("BEGIN ") +
            noteKnown(QStringLiteral("old.序号"), columns(QStringLiteral("old."))) +
            noteStored(QStringLiteral("new.序号"),
                       QStringLiteral(" AND new.序号 IS NOT old.序号")) +
            QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER search_index_note_update_after AFTER UPDATE ") + of +
            QStringLiteral("ON MyTable ") + kWhenNoting + QStringLiteral("BEGIN ") +
            noteNew(QStringLiteral("new.序号")) + QStringLiteral("END"),
    };
}

QStringList pendingStatements() {
    QStringList statements = {
        QStringLiteral("CREATE TABLE search_index_pending(序号 INTEGER PRIMARY KEY, indexed "
                       "integer, %1)")
            .arg(columns(QString())),
        QStringLiteral("CREATE TABLE search_index_pause(paused integer)"),
        QStringLiteral("INSERT INTO search_index_pause VALUES(0)"),
        // Where the full-text table reads a record's terms when it removes
        // them: the texts it was given, which for a noted record are the
        // noted ones. Nothing is stored twice otherwise.
        QStringLiteral("CREATE VIEW search_index_source AS SELECT 序号 AS rowid, %1 AS terms "
                       "FROM MyTable WHERE 序号 NOT IN (SELECT 序号 FROM search_index_pending) "
                       "UNION ALL SELECT 序号, %1 FROM search_index_pending WHERE indexed")
            .arg(termsCall(QString())),
    };
    return statements + noteStatements();
}

QStringList dropTriggers(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out << QStringLiteral("DROP TRIGGER IF EXISTS ") + name;
    return out;
}

}  // namespace

QString termsCall(const QString& prefix) { return kTermsFunction + u'(' + columns(prefix) + u')'; }

QStringList createStatements() {
    return QStringList{
               QStringLiteral("CREATE TABLE search_index_version(version integer)"),
               QStringLiteral("INSERT INTO search_index_version VALUES(%1)").arg(kRuleVersion),
           } +
           pendingStatements() +
           QStringList{
               QStringLiteral("CREATE VIRTUAL TABLE search_index USING fts4(content=\"search_"
                              "index_source\", terms, matchinfo=fts3, tokenize=simple)"),
           };
}

QStringList buildStatements(qint64 total) {
    return {
        QStringLiteral("CREATE TABLE %1(next_key integer, done integer, total integer)")
            .arg(kBuildTable),
        QStringLiteral("INSERT INTO %1 VALUES(%2, 0, %3)")
            .arg(kBuildTable)
            .arg(std::numeric_limits<qint64>::min())
            .arg(total),
    };
}

QStringList upgradeStatements() {
    return dropTriggers(olderTriggerNames()) +
           QStringList{QStringLiteral("DROP VIEW IF EXISTS search_index_source"),
                       QStringLiteral("DROP TABLE IF EXISTS search_index_pending"),
                       QStringLiteral("DROP TABLE IF EXISTS search_index_pause")} +
           pendingStatements();
}

QStringList dropStatements() {
    return dropTriggers(olderTriggerNames() + triggerNames()) +
           QStringList{
               QStringLiteral("DROP TABLE IF EXISTS search_index"),
               QStringLiteral("DROP VIEW IF EXISTS search_index_source"),
               QStringLiteral("DROP TABLE IF EXISTS search_index_pending"),
               QStringLiteral("DROP TABLE IF EXISTS search_index_pause"),
               QStringLiteral("DROP TABLE IF EXISTS search_index_version"),
               QStringLiteral("DROP TABLE IF EXISTS ") + kBuildTable,
           };
}

QStringList triggerNames() {
    return {
        QStringLiteral("search_index_note_replaced"),
        QStringLiteral("search_index_note_insert"),
        QStringLiteral("search_index_note_delete"),
        QStringLiteral("search_index_note_update_before"),
        QStringLiteral("search_index_note_update_after"),
    };
}

QStringList olderTriggerNames() {
    return {
        QStringLiteral("search_index_insert"),
        QStringLiteral("search_index_delete"),
        QStringLiteral("search_index_update_before"),
        QStringLiteral("search_index_update_after"),
    };
}

}  // namespace corvane::search::schema
