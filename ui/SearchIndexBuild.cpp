#include "SearchIndexBuild.h"

#include "ProgressReporter.h"
#include "SearchIndex.h"

namespace corvane {

void ensureSearchIndex(QWidget* parent, Connection& connection) {
    if (search::indexState(connection) == search::IndexState::Current) return;
    ProgressReporter progress(parent, QStringLiteral("建立索引"),
                              QStringLiteral("正在建立客户搜索索引…"));
    search::buildIndex(connection,
                       [&](qint64 done, qint64 total) { return progress.advance(done, total); });
}

}  // namespace corvane
