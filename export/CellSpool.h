#pragma once

#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>

namespace corvane {

// The cells of one workbook, kept in a scratch file in the order they arrive so
// that the texts never pile up in memory. A workbook can be read back as often
// as it is saved.
class CellSpool {
public:
    CellSpool();  // throws Error when no scratch file can be made

    void append(int row, int column, const QString& text);
    qint64 count() const { return count_; }

    // Hands every cell to `visit` in the order of append(). Throws Error when the
    // scratch file cannot be read; exceptions of `visit` pass through.
    using Visitor = std::function<void(int row, int column, const QString& text)>;
    void forEach(const Visitor& visit);

private:
    std::unique_ptr<QTemporaryFile> file_;
    qint64 count_ = 0;
    bool broken_ = false;
};

}  // namespace corvane
