#pragma once

#include <QString>

namespace korvath::test {

// A UTF-8 literal as a QString, for tables of test cases.
inline QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

}  // namespace korvath::test
