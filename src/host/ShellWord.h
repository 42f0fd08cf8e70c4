#pragma once

#include <QString>

namespace korvath {

// Text made into exactly one shell word, for commands the host's shell reads:
// kept as it is when it holds only letters, digits and ". - _ /" (and does not
// start with "-" or "~"), otherwise put between single quotes with each single
// quote written as '\''. Nothing in the result is expanded by the shell.
QString ShellWord(const QString& Text);

}  // namespace korvath
