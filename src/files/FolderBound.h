#pragma once

#include <QString>
#include <optional>

namespace korvath {

// A host path as text with "." and ".." components resolved and repeated "/"
// folded, without asking the host: "~/Servers/a/../b/" gives "~/Servers/b/".
// A leading "~" or "/" stays as the start of the path; a trailing "/" is
// kept. Nothing when ".." would climb above the start ("~/..", "/..", or
// above the first component of a relative path).
std::optional<QString> NormaliseHostPath(const QString& Path);

// Whether Path lies inside Bound or is Bound itself, comparing whole
// components of both paths after NormaliseHostPath: "~/Servers/lobby2" is not
// inside "~/Servers/lobby", and neither is "/tmp/x~/Servers/lobby". An empty
// Bound holds every path; a path that cannot be normalised is inside none.
// The test is on the text alone: a symbolic link inside Bound that leads out
// of it is not seen here (the host must resolve such paths).
bool IsInsideBound(const QString& Path, const QString& Bound);

}  // namespace korvath
