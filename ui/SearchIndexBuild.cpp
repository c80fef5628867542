#include "SearchIndexBuild.h"

#include <QApplication>
#include <QProgressDialog>

#include "SearchIndex.h"

namespace corvane {

void ensureSearchIndex(QWidget* parent, Connection& connection) {
    if (search::indexState(connection) == search::IndexState::Current) return;
    QProgressDialog progress(QStringLiteral("正在建立客户搜索索引…"), QStringLiteral("取消"), 0,
                             1000, parent);
    progress.setWindowTitle(QStringLiteral("建立索引"));
    progress.setAccessibleName(QStringLiteral("建立索引"));
    progress.setWindowModality(Qt::WindowModal);
    // Small files are done before the dialog would show.
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    search::buildIndex(connection, [&](qint64 done, qint64 total) {
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
}

}  // namespace corvane
