#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace corvane {

class WorkProgress;

// Runs a long store operation on a worker thread while the window waits with
// a progress dialog (shown after half a second, with 取消) that blocks input
// to the program's other windows. The window itself is not repainted
// meanwhile, so that nothing reads the database under the operation's feet.
// Returns false when the user stopped it; a failure of the work is thrown
// again here, on the window's thread.
bool runInBackground(QWidget* owner, const QString& label,
                     const std::function<void(WorkProgress& progress)>& work);

}  // namespace corvane
