#pragma once

namespace corvane {

// While database statements run, the mouse pointer over the application is
// the busy pointer; it returns to normal once the event loop is idle again.
void installBusyPointer();

}  // namespace corvane
