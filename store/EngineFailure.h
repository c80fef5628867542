#pragma once

#include <QString>

namespace corvane {

// What a failure of the database engine means to the user, in Chinese, for
// the engine's common result codes (extended codes are reduced to their
// primary code); an empty text for the others.
QString engineFailureExplanation(int code);

}  // namespace corvane
