#pragma once

#include <QIcon>

namespace corvane {

// Corvane's own icon, in every size the build made of it.
QIcon applicationIcon();

// Makes it the icon of every window and dialog of the application.
void installApplicationIcon();

}  // namespace corvane
