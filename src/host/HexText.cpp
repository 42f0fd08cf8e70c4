#include "host/HexText.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace korvath {

namespace {

constexpr int8_t Invalid = -1;
constexpr int8_t Skip = -2;

// Value of every Latin-1 character in a dump: a nibble, Skip or Invalid.
constexpr std::array<int8_t, 256> MakeDigitTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = Invalid;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
    t[' '] = Skip;
    t['\r'] = Skip;
    t['\n'] = Skip;
    return t;
}

constexpr std::array<int8_t, 256> DigitTable = MakeDigitTable();

inline int8_t DigitOf(char16_t c) {
    return c < 256 ? DigitTable[c] : Invalid;
}

}  // namespace

QString HexEncode(const char* Data, qsizetype Size) {
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString out(Size * 2, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(Data);
    for (qsizetype i = 0; i < Size; ++i) {
        *p++ = Digits[in[i] >> 4];
        *p++ = Digits[in[i] & 0x0F];
    }
    return out;
}

namespace {

// The dump parse for UTF-16 text and for the UTF-8 bytes of the command's
// output alike: every character outside Latin-1 (or byte outside ASCII) is
// not a digit.
template <typename CharT>
bool ParseDump(const CharT* p, const CharT* const end, QByteArray& Out) {
    using Unit = std::make_unsigned_t<CharT>;
    const auto digit = [](CharT c) { return DigitOf(static_cast<char16_t>(static_cast<Unit>(c))); };
    const qsizetype start = Out.size();
    Out.resize(start + (end - p) / 2);
    char* dst = Out.data() + start;
    int high = -1;  // pending high nibble of the current pair
    while (p != end) {
        if (high < 0) {
            // The common case: whole pairs of digits, two characters at a time.
            while (end - p >= 2) {
                const auto a = static_cast<Unit>(p[0]);
                const auto b = static_cast<Unit>(p[1]);
                if ((a | b) >= 256) break;
                const int8_t x = DigitTable[a];
                const int8_t y = DigitTable[b];
                if ((x | y) < 0) break;
                *dst++ = static_cast<char>((x << 4) | y);
                p += 2;
            }
            if (p == end) break;
        }
        const int8_t d = digit(*p);
        if (d >= 0) {
            if (high < 0) {
                high = d;
            } else {
                *dst++ = static_cast<char>((high << 4) | d);
                high = -1;
            }
        } else if (d != Skip) {
            // Not a digit: an error unless it is the odd last character.
            bool last = high < 0;
            for (const CharT* q = p + 1; last && q != end; ++q)
                if (digit(*q) != Skip) last = false;
            if (!last) {
                Out.truncate(start);
                return false;
            }
            break;
        }
        ++p;
    }
    Out.truncate(dst - Out.constData());
    return true;
}

}  // namespace

bool ParseHexDump(QStringView Text, QByteArray& Out) {
    return ParseDump(Text.utf16(), Text.utf16() + Text.size(), Out);
}

bool ParseHexDump(QByteArrayView Text, QByteArray& Out) {
    return ParseDump(Text.data(), Text.data() + Text.size(), Out);
}

}  // namespace korvath
