#include "SearchIndexBuild.h"

#include "ProgressReporter.h"
#include "SearchIndex.h"

namespace corvane {

void ensureSearchIndex(QWidget* parent, Connection& connection) {
    ProgressReporter progress(parent, QStringLiteral("建立索引"),
                              QStringLiteral("正在建立客户搜索索引…"));
    const search::BuildProgress advance = [&](qint64 done, qint64 total) {
        return progress.advance(done, total);
    };
    if (search::catchUp(connection, advance) == search::IndexState::Current || progress.cancelled())
        return;
    search::buildIndex(connection, advance);
}

}  // namespace corvane
