#pragma once

// The files the import tests read: written once per test program by
// write_samples.py with independent writers (xlsxwriter, openpyxl, xlwt and
// Python's codecs), in a temporary folder.
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "SheetReader.h"

namespace corvane::test {

class ImportSamples {
public:
    static QString file(const QString& name) {
        static ImportSamples samples;
        return samples.dir_.filePath(name);
    }

private:
    ImportSamples() {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(CORVANE_SAMPLE_WRITER), dir_.path()});
        if (!python.waitForFinished(120000) || python.exitCode() != 0)
            qFatal("write_samples.py failed: %s", python.readAllStandardError().constData());
    }
    QTemporaryDir dir_;
};

// Every row of a file as the program reads it, empty cells at the ends dropped.
inline QList<QStringList> readAllRows(const QString& path) {
    std::unique_ptr<SheetReader> reader = openSheet(path);
    QList<QStringList> rows;
    QStringList cells;
    while (reader->nextRow(cells)) {
        while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
        rows.append(cells);
    }
    return rows;
}

// A UTF-8 CSV of `rows` customers under the header 客户名称,联系方式: 客户0
// with t0, 客户1 with t1, …
inline QByteArray numberedCustomersCsv(int rows) {
    QByteArray csv = "客户名称,联系方式\n";
    for (int i = 0; i < rows; ++i)
        csv += "客户" + QByteArray::number(i) + ",t" + QByteArray::number(i) + "\n";
    return csv;
}

}  // namespace corvane::test
