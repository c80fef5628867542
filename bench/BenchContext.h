#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace corvane {

class Connection;

namespace bench {

// The figures of one run: one row per measurement, one column per database
// size, printed side by side at the end.
class Results {
public:
    void add(const QString& table, const QString& row, qint64 records, const QString& cell);
    QString format(const QList<qint64>& sizes) const;

private:
    struct Table {
        QString name;
        QStringList rows;
        QMap<QString, QMap<qint64, QString>> cells;
    };
    QList<Table> tables_;
};

// What a section of the benchmark is given for one database size.
struct BenchContext {
    qint64 records;          // customer records in the file
    int runs;                // timed runs per figure; the median is reported
    bool showPlans;          // print the engine's query plans
    Connection& connection;  // open on the file, configured as the program does
    Results& results;
    double raw = 0;  // R of this file, once the list section has measured it
};

// A part of the benchmark: the customer list now; the spreadsheet export
// joins the table in main.cpp when it comes.
struct Section {
    const char* name;
    void (*run)(BenchContext& context);
};

void runListSection(BenchContext& context);
void runExportSection(BenchContext& context);
void runMaintenanceSection(BenchContext& context);

// "12.3 ms" and the like.
QString formatSeconds(double seconds);
// "12.3 ms (0.15 R)".
QString formatAgainst(double seconds, double raw);

}  // namespace bench
}  // namespace corvane
