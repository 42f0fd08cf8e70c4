/*
 * Keeps a set of enumeration members as the bits of one 32-bit word, with ordinal n as bit n.
 * Membership, inclusion and equality are therefore single bitwise steps on that word.
 */
#pragma once

#include <QVector>
#include <cstdint>
#include <initializer_list>

namespace korvath {

// A set of the members of a small enumeration whose ordinals run from 0 to
// Count - 1, stored as bits.
template <typename E, int Count>
class TEnumSet {
    // Above 32 members, the shifts in Bit and All would pass the width of the word.
    static_assert(Count > 0 && Count <= 32);

public:
    using Element = E;
    static constexpr int Size = Count;

    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> Members) {
        for (E m : Members) Include(m);
    }

    static constexpr TEnumSet All() {
        TEnumSet s;
        // Shifting a 32-bit one by 32 is undefined, hence the separate case; for Count 5 the mask
        // is 0b11111.
        s.FBits = Count == 32 ? ~uint32_t{0} : (uint32_t{1} << Count) - 1;
        return s;
    }
    static constexpr bool ValidOrdinal(int Ordinal) { return Ordinal >= 0 && Ordinal < Count; }

    constexpr bool Has(E Member) const { return (FBits & Bit(Member)) != 0; }
    constexpr void Include(E Member) { FBits |= Bit(Member); }
    constexpr void Exclude(E Member) { FBits &= ~Bit(Member); }
    constexpr void Set(E Member, bool On) { On ? Include(Member) : Exclude(Member); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    // True when every bit of Other is also set here; an empty Other is contained in any set.
    constexpr bool Contains(TEnumSet Other) const { return (FBits & Other.FBits) == Other.FBits; }
    constexpr void Clear() { FBits = 0; }

    // The members in ascending ordinal order.
    QVector<E> Members() const {
        QVector<E> out;
        for (int i = 0; i < Count; ++i)
            if ((FBits & (uint32_t{1} << i)) != 0) out.append(static_cast<E>(i));
        return out;
    }

    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr uint32_t Bit(E Member) {
        return uint32_t{1} << static_cast<unsigned>(static_cast<int>(Member));
    }
    uint32_t FBits = 0;
};

}  // namespace korvath
