#pragma once

#include <QString>

#include "access/AccessRules.h"
#include "ssh/Result.h"

namespace korvath {

// A user's rules as readable text, one right per line, which RulesFromText
// reads back (the command line prints and takes it). The words are the names
// of the rights table (AccessTable's Info):
//
//   perm ManageUsers              a main permission
//   default view                  the default rule may view its servers
//   default page Console          ... shows this page
//   default action Start          ... allows this action
//   server lobby                  a rule of its own for the server lobby
//   server lobby view             (and so on, as for the default rule)
//   server lobby page Console
//   server lobby action Start
//
// Server rules keep the order of their first line. A server ID holding "%",
// a double quote, white space or a control character has them written as
// %XX (UTF-8 bytes); an empty ID is written "". Blank lines and lines that
// start with "#" are skipped; the words of the rights are read in any letter
// case. Only the first rule of an ID is written: the later ones never apply.
QString RulesToText(const TAccess& Rules);

// The rules of Text (UserID empty, Enabled true); a failure names the line
// that could not be read and why.
TResult<TAccess> RulesFromText(const QString& Text);

}  // namespace korvath
