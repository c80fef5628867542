#pragma once

#include <QString>

namespace corvane {

// Process-wide values of the main window's unit. The start-up sequence sets
// them; nothing changes them afterwards.
struct UnitValues {
    QString ProductId;         // "Velmora", part of the update page's address
    QString ProductTitle;      // "Corvane", the window caption's first part
    QString DatabasePassword;  // the key of the database file, from Corvane.ini
    QString DatabaseFile;      // <executable folder>/SQLiteTest.sdb
};

UnitValues& unitValues();

}  // namespace corvane
