#pragma once

#include <QIODevice>
#include <QtGlobal>

namespace corvane {

// Writes a Compound File (the container of .xls workbooks) that holds one
// stream, "Workbook", straight to a device: the header, then the stream, then
// the tables that describe it. Nothing of the stream is held in memory.
//
// Layout, in 512-byte sectors after the 512-byte header:
//   sectors 0 .. S-1          the stream, padded to at least 4096 bytes so that
//                             it needs no mini stream, and to whole sectors
//   sector S                  the directory: root entry, "Workbook", two unused
//   sectors S+1 .. S+F        the FAT: one 32-bit entry per sector, chaining the
//                             stream's sectors and marking the others
//   sectors S+F+1 .. S+F+D    DIFAT sectors, listing the FAT sectors beyond the
//                             first 109 (which the header lists itself)
class CompoundFileWriter {
public:
    // The caller writes exactly `contentSize` bytes between writeHeader() and
    // finish(). Throws Error when the content is too large for the container.
    CompoundFileWriter(QIODevice& out, qint64 contentSize);

    void writeHeader();
    void finish();

    // The largest content this container (and the offsets inside a workbook) holds.
    static constexpr qint64 kMaxContentSize = 0x7FFFFFFF - 64 * 1024 * 1024;

private:
    QIODevice& out_;
    qint64 contentSize_;
    quint32 streamSize_;
    quint32 streamSectors_;
    quint32 fatSectors_ = 0;
    quint32 difatSectors_ = 0;
};

}  // namespace corvane
