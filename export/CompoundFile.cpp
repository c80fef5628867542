/*
 * Writes the container front to back without ever seeking. That works because the constructor
 * derives all sector counts from the content size, so writeHeader() can point at tables that
 * finish() writes only after the stream. Both methods work out the same sector numbers from those
 * counts: a change to the order of directory, FAT and DIFAT in one must be made in the other. The
 * order of calls is writeHeader(), the content, finish(), once each.
 */
#include "CompoundFile.h"

#include "Error.h"
#include "FileOutput.h"
#include "LittleEndian.h"

namespace corvane {

namespace {

constexpr quint32 kSectorSize = 512;
constexpr quint32 kEntriesPerSector = kSectorSize / 4;
// The header's fields take 76 of its 512 bytes; the other 436 hold 109 entries of four bytes.
constexpr quint32 kHeaderFatEntries = 109;
constexpr quint32 kMiniStreamCutoff = 4096;

constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

constexpr quint8 kStorageRoot = 5;
constexpr quint8 kStreamObject = 2;
constexpr quint8 kBlack = 1;

// Rounds up: 513 bytes need two sectors of 512.
quint32 sectorsFor(quint64 bytes, quint32 perSector) {
    return quint32((bytes + perSector - 1) / perSector);
}

// Builds one entry of 128 bytes, so four fill a sector. The name may have at most 31 units, since
// its terminating zero must fit into the 64 bytes too.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                          quint32 size) {
    QByteArray e;
    if (!name.isEmpty()) {
        le::appendUtf16(e, name.constData(), name.size());
        le::appendU16(e, 0);
    }
    // Taken before the padding, and it counts the terminator: 18 for "Workbook", 0 for an unused
    // entry.
    const quint16 nameBytes = quint16(e.size());
    e.append(64 - e.size(), '\0');
    le::appendU16(e, nameBytes);
    le::appendU8(e, type);
    le::appendU8(e, type ? kBlack : 0);
    le::appendU32(e, kNoStream);  // left sibling
    le::appendU32(e, kNoStream);  // right sibling
    le::appendU32(e, child);
    e.append(16, '\0');   // class id
    le::appendU32(e, 0);  // state bits
    le::appendU64(e, 0);  // creation time
    le::appendU64(e, 0);  // modification time
    le::appendU32(e, start);
    le::appendU64(e, size);
    return e;
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(QIODevice& out, qint64 contentSize)
    : out_(out), contentSize_(contentSize) {
    if (contentSize < 0 || contentSize > kMaxContentSize)
        throw Error(QStringLiteral("内容太多，超出了 xls 文件的容量"));
    streamSize_ = quint32(qMax<qint64>(contentSize, kMiniStreamCutoff));
    streamSectors_ = sectorsFor(streamSize_, kSectorSize);
    // The FAT describes its own sectors and the DIFAT's too: grow both until
    // they cover everything.
    for (;;) {
        // For 10,000,000 bytes the stream has 19532 sectors. The first pass finds 153 FAT sectors
        // and 1 DIFAT sector, the second 154 and 1, the third the same, which ends the loop. The
        // counts never shrink from pass to pass, so it settles.
        const quint32 total = streamSectors_ + 1 + fatSectors_ + difatSectors_;
        const quint32 fat = sectorsFor(total, kEntriesPerSector);
        // Only 127 entries of a DIFAT sector list FAT sectors; the last one links to the next
        // DIFAT sector.
        const quint32 difat = fat > kHeaderFatEntries
                                  ? sectorsFor(fat - kHeaderFatEntries, kEntriesPerSector - 1)
                                  : 0;
        if (fat == fatSectors_ && difat == difatSectors_) break;
        fatSectors_ = fat;
        difatSectors_ = difat;
    }
}

void CompoundFileWriter::writeHeader() {
    const quint32 directorySector = streamSectors_;
    const quint32 firstFat = streamSectors_ + 1;
    const quint32 firstDifat = firstFat + fatSectors_;

    QByteArray h;
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0');        // class id
    le::appendU16(h, 0x003E);  // minor version
    le::appendU16(h, 0x0003);  // major version 3: 512-byte sectors
    le::appendU16(h, 0xFFFE);  // byte order: little-endian
    le::appendU16(h, 9);       // sector size 2^9
    le::appendU16(h, 6);       // mini sector size 2^6
    h.append(6, '\0');
    le::appendU32(h, 0);  // directory sectors (always 0 in version 3)
    le::appendU32(h, fatSectors_);
    le::appendU32(h, directorySector);
    le::appendU32(h, 0);  // transaction signature
    le::appendU32(h, kMiniStreamCutoff);
    le::appendU32(h, kEndOfChain);  // no mini FAT
    le::appendU32(h, 0);
    le::appendU32(h, difatSectors_ ? firstDifat : kEndOfChain);
    le::appendU32(h, difatSectors_);
    for (quint32 i = 0; i < kHeaderFatEntries; ++i)
        le::appendU32(h, i < fatSectors_ ? firstFat + i : kFreeSector);
    Q_ASSERT(h.size() == int(kSectorSize));
    fileoutput::writeBytes(out_, h);
}

// The device must stand right behind the content, as everything here lands at its sector by order
// alone. 10,000,000 bytes of content get 384 zeros to fill 19532 sectors.
void CompoundFileWriter::finish() {
    // The stream's padding up to its declared size and to the sector's end.
    fileoutput::writeZeros(out_, qint64(streamSectors_) * kSectorSize - contentSize_);

    QByteArray directory;
    // Child 1 is the index of the "Workbook" entry that follows. The root's own start would be the
    // mini stream, and there is none.
    directory += directoryEntry(QStringLiteral("Root Entry"), kStorageRoot, 1, kEndOfChain, 0);
    directory +=
        directoryEntry(QStringLiteral("Workbook"), kStreamObject, kNoStream, 0, streamSize_);
    directory += directoryEntry(QString(), 0, kNoStream, 0, 0);
    directory += directoryEntry(QString(), 0, kNoStream, 0, 0);
    fileoutput::writeBytes(out_, directory);

    const quint32 directorySector = streamSectors_;
    const quint32 firstFat = streamSectors_ + 1;
    const quint32 firstDifat = firstFat + fatSectors_;
    const quint32 end = firstDifat + difatSectors_;
    QByteArray sector;
    for (quint32 s = 0; s < fatSectors_; ++s) {
        sector.clear();
        // `i` is the number of the sector described, running on across FAT sectors. The tests
        // below go by rising sector number and check upper bounds only, so their order matters.
        // With a stream of 8 sectors, entries 0 to 6 hold 1 to 7, entries 7 and 8 end their
        // chains, 9 marks the FAT and the rest are free.
        for (quint32 i = s * kEntriesPerSector; i < (s + 1) * kEntriesPerSector; ++i) {
            quint32 entry = kFreeSector;
            if (i + 1 < streamSectors_)
                entry = i + 1;
            else if (i + 1 == streamSectors_ || i == directorySector)
                entry = kEndOfChain;
            else if (i < firstDifat)
                entry = kFatSector;
            else if (i < end)
                entry = kDifatSector;
            le::appendU32(sector, entry);
        }
        fileoutput::writeBytes(out_, sector);
    }

    for (quint32 d = 0; d < difatSectors_; ++d) {
        sector.clear();
        for (quint32 i = 0; i < kEntriesPerSector - 1; ++i) {
            // Continues after the header's list: the first slot of the second DIFAT sector is FAT
            // sector 109 + 127 = 236, counted from 0.
            const quint32 fat = kHeaderFatEntries + d * (kEntriesPerSector - 1) + i;
            le::appendU32(sector, fat < fatSectors_ ? firstFat + fat : kFreeSector);
        }
        le::appendU32(sector, d + 1 < difatSectors_ ? firstDifat + d + 1 : kEndOfChain);
        fileoutput::writeBytes(out_, sector);
    }
}

}  // namespace corvane
