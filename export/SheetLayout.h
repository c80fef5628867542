#pragma once

#include <QString>
#include <QVector>

namespace corvane {

// What a column of the exported sheet holds, by its heading: the list's keys
// are numbers and its edit times dates; everything else is text, so that phone
// numbers with leading zeros and long digit strings stay exactly as typed.
enum class ColumnKind { Text, WholeNumber, DateTime };

// The shape of the one sheet, learnt from the cells as they arrive: row 1 is
// the heading row (bold, frozen, with an autofilter), the headings give the
// columns' kinds, and every cell widens its column to fit. One number per
// column is kept, whatever the number of rows, and the writers know all of it
// before they write their first row.
class SheetLayout {
public:
    // The widest a column is made, in characters of a digit's width.
    static constexpr int kMaxWidth = 60;

    // Zero-based, in any order; empty texts only count for the sheet's size.
    void noteCell(int row, int column, const QString& text);

    int rowCount() const { return rowCount_; }
    int columnCount() const { return int(widths_.size()); }
    ColumnKind kind(int column) const {
        return column < kinds_.size() ? kinds_.at(column) : ColumnKind::Text;
    }
    // In characters, room for the heading's filter button included.
    double width(int column) const;

private:
    QVector<ColumnKind> kinds_;
    QVector<int> widths_;  // of the widest text, capped
    int rowCount_ = 0;
};

}  // namespace corvane
