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

}  // namespace corvane::test
