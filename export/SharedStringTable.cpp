#include "SharedStringTable.h"

#include "BiffRecords.h"
#include "Error.h"
#include "FileOutput.h"
#include "LittleEndian.h"

namespace corvane {

namespace {

constexpr int kStringHeader = 3;  // length and flags
constexpr quint8 kUtf16Flag = 0x01;
constexpr int kCountsOffset = 4;  // of the SST's two counts, after the record header
// Readers index the table in at most this many buckets of equal size (the
// bucket size fits 16 bits, so in the largest tables a few more buckets come).
constexpr int kMaxBuckets = 128;
constexpr int kMaxStride = 32768;

}  // namespace

SharedStringTable::SharedStringTable() : file_(fileoutput::openScratchFile()) {
    startRecord(biff::kSst);
    le::appendU32(payload_, 0);  // total references and distinct strings, set by finish()
    le::appendU32(payload_, 0);
}

void SharedStringTable::startRecord(quint16 type) {
    recordType_ = type;
    payload_.clear();
}

void SharedStringTable::flushRecord() {
    fileoutput::writeBytes(*file_, biff::record(recordType_, payload_));
    written_ += 4 + payload_.size();
    payload_.clear();
}

void SharedStringTable::noteBucket() {
    if (count_ % stride_ != 0) return;
    if (buckets_.size() == kMaxBuckets && stride_ < kMaxStride) {
        // Twice the bucket size: keep every other position.
        for (int i = 0; i < buckets_.size() / 2; ++i) buckets_[i] = buckets_[2 * i];
        buckets_.resize(buckets_.size() / 2);
        stride_ *= 2;
        if (count_ % stride_ != 0) return;
    }
    buckets_.append({written_ + 4 + payload_.size(), quint16(4 + payload_.size())});
}

quint32 SharedStringTable::add(const QString& text) {
    Q_ASSERT(!finished_);
    Q_ASSERT(text.size() <= 0x7FFF);
    const qsizetype length = text.size();
    // The header stays with the first character (two units at most).
    const int needed = kStringHeader + (length > 0 ? 4 : 0);
    if (biff::kMaxPayload - payload_.size() < needed) {
        flushRecord();
        startRecord(biff::kContinue);
    }
    noteBucket();
    le::appendU16(payload_, quint16(length));
    le::appendU8(payload_, kUtf16Flag);

    const QChar* units = text.constData();
    qsizetype done = 0;
    while (done < length) {
        qsizetype take = qMin<qsizetype>((biff::kMaxPayload - payload_.size()) / 2, length - done);
        if (done + take < length && take > 0 && units[done + take - 1].isHighSurrogate()) --take;
        if (take == 0) {
            flushRecord();
            startRecord(biff::kContinue);
            le::appendU8(payload_, kUtf16Flag);
            continue;
        }
        le::appendUtf16(payload_, units + done, take);
        done += take;
    }
    return count_++;
}

void SharedStringTable::finish() {
    if (finished_) return;
    flushRecord();
    QByteArray counts;
    le::appendU32(counts, count_);
    le::appendU32(counts, count_);
    if (!file_->seek(kCountsOffset)) throw Error(file_->errorString());
    fileoutput::writeBytes(*file_, counts);
    if (!file_->seek(written_)) throw Error(file_->errorString());
    fileoutput::flush(*file_);
    finished_ = true;
}

QByteArray SharedStringTable::extSstRecord(qint64 sstOffset) const {
    QByteArray p;
    le::appendU16(p, quint16(stride_));
    for (const Bucket& bucket : buckets_) {
        le::appendU32(p, quint32(sstOffset + bucket.position));
        le::appendU16(p, bucket.inRecord);
        le::appendU16(p, 0);
    }
    return biff::record(biff::kExtSst, p);
}

}  // namespace corvane
