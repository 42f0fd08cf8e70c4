#include "access/Cipher.h"

#include <QByteArray>

namespace korvath {

namespace {

// Key stream step; the stream advances with the enciphered byte in both
// directions. Everything is unsigned 16-bit arithmetic.
constexpr uint16_t NextKey(uint16_t K, uint8_t Cipher) {
    constexpr uint32_t Multiplier = 14814;
    constexpr uint32_t Increment = 6386;
    const uint32_t sum = (uint32_t{Cipher} + K) & 0xFFFFu;
    return static_cast<uint16_t>((sum * Multiplier + Increment) & 0xFFFFu);
}

constexpr uint16_t LowKey(int64_t Key) {
    return static_cast<uint16_t>(static_cast<uint64_t>(Key));
}

int HexValue(QChar C) {
    const char16_t u = C.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

}  // namespace

int64_t BuildPassword(const QString& Pass) {
    int64_t sum = 0;
    for (QChar c : Pass) sum += c.unicode();
    return sum;
}

QString EncryptString(const QString& Text, int64_t Key) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    uint16_t k = LowKey(Key);
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (k >> 8));
        k = NextKey(k, c);
        out.append(QLatin1Char(Digits[c >> 4]));
        out.append(QLatin1Char(Digits[c & 0x0F]));
    }
    return out;
}

QString DecryptString(const QString& Text, int64_t Key) {
    // Each position is tested as it stands: upper-casing the whole text first
    // could turn a non-ASCII letter into hexadecimal digits.
    const qsizetype n = Text.size() / 2;
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int hi = HexValue(Text[2 * i]);
        const int lo = HexValue(Text[2 * i + 1]);
        if (hi < 0 || lo < 0) return QString();
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    uint16_t k = LowKey(Key);
    for (char& ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        ch = static_cast<char>(c ^ (k >> 8));
        k = NextKey(k, c);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace korvath
