/*
 * Gathers the bench's figures and lays them out as text tables for a terminal. Each finished cell
 * text is filed under a table, a row and a record count, and formatting prints one column for each
 * requested count. Widths are counted in terminal columns, so rows with Chinese names still line
 * up.
 */
#include <algorithm>

#include "BenchContext.h"

namespace corvane::bench {

namespace {

// Columns a text takes in a terminal: Chinese characters take two.
int displayWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) width += (c >= 0x2E80 && c < 0xFF61) ? 2 : 1;
    return width;
}

QString padded(const QString& text, int width) {
    return text + QString(std::max(0, width - displayWidth(text)), u' ');
}

}  // namespace

void Results::add(const QString& table, const QString& row, qint64 records, const QString& cell) {
    auto it = std::find_if(tables_.begin(), tables_.end(),
                           [&](const Table& t) { return t.name == table; });
    if (it == tables_.end()) {
        tables_.append(Table{table, {}, {}});
        // Appending may move the list's storage, so the iterator is taken afresh.
        it = tables_.end() - 1;
    }
    // Rows keep the order of their first add; the same row and count again overwrites the cell.
    if (!it->rows.contains(row)) it->rows << row;
    it->cells[row][records] = cell;
}

QString Results::format(const QList<qint64>& sizes) const {
    QString out;
    for (const Table& t : tables_) {
        int rowWidth = 0;
        for (const QString& row : t.rows) rowWidth = std::max(rowWidth, displayWidth(row));
        int cellWidth = 12;
        for (const auto& cells : t.cells)
            for (const QString& cell : cells) cellWidth = std::max(cellWidth, displayWidth(cell));
        out += QStringLiteral("\n== %1\n").arg(t.name);
        out += padded(QString(), rowWidth);
        for (qint64 n : sizes)
            out += QStringLiteral(" | ") + padded(QStringLiteral("N = %1").arg(n), cellWidth);
        out += u'\n';
        for (const QString& row : t.rows) {
            out += padded(row, rowWidth);
            // A count without a figure in this row gives a blank cell, keeping the columns
            // aligned.
            for (qint64 n : sizes)
                out += QStringLiteral(" | ") + padded(t.cells[row].value(n), cellWidth);
            out += u'\n';
        }
    }
    return out;
}

QString formatSeconds(double seconds) {
    if (seconds < 0.001) return QStringLiteral("%1 µs").arg(seconds * 1e6, 0, 'f', 1);
    if (seconds < 1) return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', 1);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
}

QString formatAgainst(double seconds, double raw) {
    // Ratios under 0.01 get four decimals: 0.002 s against 1 s reads 2.0 ms (0.0020 R). A raw time
    // of zero shows 0.00 instead of dividing by it.
    return QStringLiteral("%1 (%2 R)")
        .arg(formatSeconds(seconds))
        .arg(raw > 0 ? seconds / raw : 0, 0, 'f', raw > 0 && seconds / raw < 0.01 ? 4 : 2);
}

}  // namespace corvane::bench
