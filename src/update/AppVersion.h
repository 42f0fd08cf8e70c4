#pragma once

#include <QString>
#include <compare>
#include <cstdint>

#include "ssh/Result.h"

namespace korvath {

// A version number of the program: four whole numbers, compared in the order
// Major, Minor, Build, Revision.
struct TVersionNumber {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Build = 0;
    int32_t Revision = 0;

    auto operator<=>(const TVersionNumber&) const = default;
};

// The running program's own version.
inline constexpr TVersionNumber AppVersion{1, 10, 1, 0};

// Major, Minor and Build joined by "."; the revision is not shown
// (AppVersion shows as "1.10.1").
QString VersionText(const TVersionNumber& Version);

// Reads "1.10.2", "1,10,2" or "1-10-2": the separator is "." when Text holds
// one, else "," when it holds one, else "-". Text with none of the three is not
// read and Previous is the answer. The parts fill Major, Minor, Build and
// Revision in that order; missing ones are 0, parts past the fourth are
// dropped. A part that is not a decimal integer, in any position, fails.
TResult<TVersionNumber> ParseVersion(const QString& Text, const TVersionNumber& Previous = {});

// True when Latest is a later version than Current; equal versions are not.
inline bool IsNewer(const TVersionNumber& Latest, const TVersionNumber& Current) {
    return Latest > Current;
}

}  // namespace korvath
