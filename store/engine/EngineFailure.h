#pragma once

#include <QString>

namespace corvane {

// What a failure of the database engine means to the user, in Chinese, for
// the engine's common result codes (extended codes are reduced to their
// primary code); an empty text for the others.
QString engineFailureExplanation(int code);

// The text a failure of the engine is raised with: the engine's own words,
// except for a full disk, whose words ("database or disk is full") would
// reach the user as they are; that one is said in Chinese where it arises.
QString engineFailureText(int code, const QString& engineText);

}  // namespace corvane
