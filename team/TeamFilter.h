#pragma once

#include <QString>
#include <vector>

namespace corvane::team {

class TeamConnection;

// The keys of the customers on the server that match a filter text,
// ascending, by the file's rule: every word occurs in one of the searched
// texts, or starts the pinyin initials or syllables of a name from one of its
// characters on. Candidates come from the server's index of the terms each
// write stores; where a term only narrows the search, the candidates' texts
// are read and checked here, and records without stored terms are always
// read and checked. An empty or blank text matches nothing (no filter).
std::vector<qint64> teamMatchingKeys(TeamConnection& connection, const QString& filterText);

}  // namespace corvane::team
