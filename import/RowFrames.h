#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace corvane::rowframes {

// How the reading process hands a sheet to the program through a pipe: one
// frame after another, each a kind byte and the payload's length (four bytes,
// little-endian) followed by the payload. The last frame is an end or an
// error; a pipe that closes before one of them came from a reader that died.
enum Kind : char {
    kRow = 'R',  // the percentage read (one byte), then each cell: its UTF-8 length, then the bytes
    kError = 'E',  // what is wrong with the file, in UTF-8, for the user
    kEnd = 'D',    // every row was sent
};

inline constexpr int kHeaderBytes = 5;
// No row of customers comes near this; a larger one is not read, which keeps
// the program's own memory bounded whatever the file holds.
inline constexpr quint32 kMaxPayload = 4u << 20;

void appendRow(QByteArray& out, const QStringList& cells, int percent);
void appendError(QByteArray& out, const QString& message);
void appendEnd(QByteArray& out);

struct Header {
    char kind = 0;
    quint32 length = 0;
};
// The header at the start of `data`, which holds at least kHeaderBytes.
Header readHeader(const char* data);

// The cells and percentage of a row's payload; false when it is malformed.
bool readRow(QByteArrayView payload, QStringList& cells, int& percent);

}  // namespace corvane::rowframes
