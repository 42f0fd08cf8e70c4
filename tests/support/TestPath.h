#pragma once

#include <QString>

#include "host/HostPath.h"

namespace korvath::test {

// A host path written in a test, escaped as a path a user typed.
inline THostPath P(const QString& Path) {
    return THostPath::Typed(Path).value();
}
inline THostPath P(const char* Path) {
    return P(QString::fromUtf8(Path));
}

}  // namespace korvath::test
