#include "SheetLayout.h"

#include "CellValues.h"

namespace corvane {

namespace {

// The filter's drop-down button covers about two characters of the heading.
constexpr int kFilterButtonWidth = 2;
// A little space so that neighbouring texts do not touch.
constexpr int kPadding = 1;

ColumnKind kindOfHeading(const QString& heading) {
    if (heading == u"序号") return ColumnKind::WholeNumber;
    if (heading == u"编辑时间") return ColumnKind::DateTime;
    return ColumnKind::Text;
}

}  // namespace

void SheetLayout::noteCell(int row, int column, const QString& text) {
    rowCount_ = qMax(rowCount_, row + 1);
    if (column >= widths_.size()) widths_.resize(column + 1, 0);
    if (row == 0) {
        if (column >= kinds_.size()) kinds_.resize(column + 1, ColumnKind::Text);
        kinds_[column] = kindOfHeading(text);
    }
    int& widest = widths_[column];
    // No character is wider than two: most cells are passed over unmeasured
    // once their column has seen a long text.
    if (text.isEmpty() || widest >= kMaxWidth || text.size() * 2 <= widest) return;
    int width = cellvalues::displayWidth(text, kMaxWidth);
    if (row == 0) width += kFilterButtonWidth;
    // Every date the sheet shows as one has the full form, however it was typed.
    if (row > 0 && kind(column) == ColumnKind::DateTime)
        width = qMax(width, cellvalues::kDateTimeWidth);
    widest = qMin(qMax(widest, width), kMaxWidth);
}

double SheetLayout::width(int column) const {
    if (column >= widths_.size() || widths_.at(column) == 0) return 0;
    return qMin(widths_.at(column) + kPadding, kMaxWidth);
}

}  // namespace corvane
