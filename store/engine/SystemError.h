#pragma once

#include <QString>

namespace corvane {

// The reason behind a failed system call (an errno value), in words the user
// reads: the common ones in Chinese, any other with its number and the
// system's own text.
QString systemErrorText(int error);

}  // namespace corvane
