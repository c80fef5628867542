#pragma once

#include <QByteArray>
#include <QtGlobal>

// Both file formats we assemble by hand store numbers least significant byte first.
namespace corvane::le {

inline void appendU8(QByteArray& out, quint8 value) { out.append(char(value)); }

inline void appendU16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

inline void appendU32(QByteArray& out, quint32 value) {
    appendU16(out, quint16(value & 0xFFFF));
    appendU16(out, quint16(value >> 16));
}

inline void appendU64(QByteArray& out, quint64 value) {
    appendU32(out, quint32(value & 0xFFFFFFFFu));
    appendU32(out, quint32(value >> 32));
}

// UTF-16 units as stored in both formats' strings.
inline void appendUtf16(QByteArray& out, const QChar* units, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) appendU16(out, units[i].unicode());
}

inline void putU32(QByteArray& out, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace corvane::le
