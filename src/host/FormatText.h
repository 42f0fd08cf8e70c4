#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvath {

// Fills a format text of the system's own syntax: each "%S" or "%s" takes the
// next argument in turn; "%N:S" names argument N (counting from 0) and the
// placeholders after it continue from N + 1; "%%" stands for one percent sign.
// Nothing else may follow a percent sign. Arguments are inserted as they are
// and never scanned for placeholders themselves.
//
// Returns nothing when the text cannot be filled: a placeholder beyond the
// arguments, or a percent sign that starts no placeholder.
std::optional<QString> FormatText(const QString& Format, const QStringList& Args);

// FormatText for the fixed command and path formats of the code, whose
// placeholders always match their arguments.
QString FormatS(const QString& Format, const QStringList& Args);

}  // namespace korvath
