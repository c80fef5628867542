#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QTemporaryFile>
#include <memory>

// File helpers of the writers: each either completes or throws corvane::Error
// whose text is the system's reason, for the caller to put behind the path.
namespace corvane::fileoutput {

void writeBytes(QIODevice& out, const char* data, qint64 size);
void writeBytes(QIODevice& out, const QByteArray& bytes);
void writeZeros(QIODevice& out, qint64 count);

// Writes out what the device still buffers. Needed before QSaveFile::commit(),
// which would otherwise put a file in place whose last writes failed.
void flush(QFileDevice& out);

// Copies all of `from`, from its start, to `out`, a block at a time.
void copyDevice(QIODevice& from, QIODevice& out);

// An open, empty scratch file in the system's temporary folder; removed when it goes.
std::unique_ptr<QTemporaryFile> openScratchFile();

}  // namespace corvane::fileoutput
