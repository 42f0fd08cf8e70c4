#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

namespace korvath::test {

// A UTF-8 literal as a QString, for tables of test cases.
inline QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// Size bytes of every value, the same for the same Seed.
inline QByteArray RandomBytes(qsizetype Size, quint32 Seed) {
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator gen(Seed);
    for (char& c : b) c = static_cast<char>(gen.bounded(256));
    return b;
}

}  // namespace korvath::test
