#pragma once

#include <QString>

namespace corvane {

// Process-wide values of the session. The start-up sequence sets
// them; nothing changes them afterwards.
struct SessionValues {
    QString ProductId;         // "Velmora", part of the update page's address
    QString ProductTitle;      // "Corvane", the window caption's first part
    QString DatabasePassword;  // the key of the database file, from Corvane.ini
    QString DatabaseFile;      // <executable folder>/SQLiteTest.sdb
};

SessionValues& sessionValues();

}  // namespace corvane
