#pragma once

#include <QString>

namespace corvane {

// Hands an address to the desktop's handler for its scheme (the browser, a
// chat client). Nothing is reported when there is none or it fails.
void openAddress(const QString& address);

}  // namespace corvane
