#pragma once

#include <QString>
#include <QStringList>

namespace corvane::search::schema {

// What the search index adds to the file. All names start with
// "search_index", which the database report leaves out as it leaves out the
// engine's own.
//
// The triggers on MyTable are plain SQL, so that any tool holding the key
// (the sqlcipher shell among them) can change customers: they only note the
// key of each changed record, with the searched texts it had when the index
// last saw it, in search_index_pending. The program brings the index up to
// date from there (see search::catchUp).

// Raised when the rule that makes the terms changes: an index made by another
// rule is built again, since its old terms could not be removed.
constexpr int kRuleVersion = 1;

inline const QString kTermsFunction = QStringLiteral("search_index_terms");

// The terms function called on the searched columns, each with `prefix`
// ("new.", "old." or none).
QString termsCall(const QString& prefix);

// The tables, view and triggers of an empty index.
QStringList createStatements();

// The table of a build in steps (see search::beginBuild): while it exists the
// index is being built and is not used; it holds the first key not yet taken
// in, the records taken in so far and the number of records when the build
// began.
inline const QString kBuildTable = QStringLiteral("search_index_build");
QStringList buildStatements(qint64 total);

// Replaces the triggers of an index made when they called the program's own
// functions; its contents were kept in step by them and stay.
QStringList upgradeStatements();

// Removes everything the index adds, in either form.
QStringList dropStatements();

// The triggers an index of this form has, and those of the older form.
QStringList triggerNames();
QStringList olderTriggerNames();

}  // namespace corvane::search::schema
