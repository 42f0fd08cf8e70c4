#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvath {

// Bytes as the hexadecimal text sent to the host: two upper-case digits per
// byte, high nibble first, no separators.
QString HexEncode(const char* Data, qsizetype Size);
inline QString HexEncode(const QByteArray& Data) {
    return HexEncode(Data.constData(), Data.size());
}

// Parses a plain hex dump as "xxd -g 1 -ps" prints it: blanks, CR and LF are
// removed, the rest is read two characters at a time as one byte (either
// case), and an odd last character is ignored. Appends the bytes to Out.
// False when a pair is not hexadecimal; Out is then left as it was.
bool ParseHexDump(QStringView Text, QByteArray& Out);
// The same for the dump as the bytes the host sent.
bool ParseHexDump(QByteArrayView Text, QByteArray& Out);

}  // namespace korvath
