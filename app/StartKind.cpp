#include "StartKind.h"

#include "Database.h"
#include "Error.h"
#include "Settings.h"

namespace corvane {

bool databaseIsInPlace(const QString& databaseFile) {
    QString key;
    try {
        key = Settings::read().databasePassword;
    } catch (const Error&) {
        // The later start reads the settings again and says what is wrong.
    }
    return databaseFileState(databaseFile, key) == DatabaseFileState::Present;
}

}  // namespace corvane
