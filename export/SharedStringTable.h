#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <QVector>
#include <memory>

namespace corvane {

// The shared-string table of a BIFF8 workbook: the SST record and its CONTINUE
// records, written to a scratch file as the strings arrive. Only the record
// being filled stays in memory. Strings are not shared: each cell gets its own
// entry, which readers accept, and memory stays flat however many texts come.
//
// A string is its length in UTF-16 units (16 bits), a flags byte (1: UTF-16LE)
// and its units. A string whose units do not fit into the current record goes on
// in a CONTINUE record that starts with the flags byte again; its header is
// never split, nor is a surrogate pair, so every record holds whole characters.
class SharedStringTable {
public:
    SharedStringTable();  // throws Error when no scratch file can be made

    // Adds a string of at most 32,767 units and returns its index.
    quint32 add(const QString& text);

    // Completes the records; add() must not follow.
    void finish();

    quint32 count() const { return count_; }
    qint64 size() const { return written_; }  // of the records, after finish()
    QIODevice& records() { return *file_; }

    // The EXTSST record, an index into the table for readers that look up
    // strings directly; `sstOffset` is the stream offset of the SST record.
    QByteArray extSstRecord(qint64 sstOffset) const;

private:
    void startRecord(quint16 type);
    void flushRecord();
    void noteBucket();

    struct Bucket {
        qint64 position;   // of the string in the records
        quint16 inRecord;  // of the string from its record's header
    };

    std::unique_ptr<QTemporaryFile> file_;
    quint16 recordType_ = 0;
    QByteArray payload_;  // the record being filled
    qint64 written_ = 0;  // bytes of the records flushed so far
    quint32 count_ = 0;
    QVector<Bucket> buckets_;  // the position of every stride_-th string
    int stride_ = 8;
    bool finished_ = false;
};

}  // namespace corvane
