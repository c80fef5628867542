#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace corvane::team {

// Keys as one statement value the server reads as bigint[].
inline QString keyArray(const std::vector<qint64>& keys) {
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys) texts << QString::number(key);
    return u'{' + texts.join(u',') + u'}';
}

}  // namespace corvane::team
