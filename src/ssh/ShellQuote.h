#pragma once

#include <QString>

namespace korvath {

// Text made into exactly one word for a POSIX shell, which the shell reads
// literally: kept as it is when it is not empty, does not start with "-" and
// holds only ASCII letters, digits and ". - _ /"; otherwise put between single
// quotes, each single quote in it written as '\''. Nothing in the result is
// expanded by the shell. Every command the client builds quotes its words
// here.
QString QuoteShellWord(const QString& Text);

}  // namespace korvath
