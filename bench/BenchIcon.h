#pragma once

#include <QByteArray>

namespace korvath::bench {

// A 64 x 64 PNG picture, the server icon the benchmarks put on their servers.
QByteArray IconPng();

}  // namespace korvath::bench
