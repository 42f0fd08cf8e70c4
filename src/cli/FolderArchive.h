#pragma once

#include <QString>

#include "ssh/Result.h"

namespace korvath::cli {

// The local side of folder transfers: a folder packed into a zip archive for
// the host to unpack, and the host's zip archive of a folder unpacked.

// Packs everything in Folder (names starting with "." and empty folders
// included, with their permissions) into the new zip archive Archive, with
// names relative to Folder. Stored without compression: what a server folder
// holds in bulk (jars, region files, archives) is compressed already, and
// deflating it again costs more time than it saves on the link. A link to a folder is refused
// (it could lead anywhere, or round in a circle); a link to a file is packed
// as the file.
TResult<> PackFolder(const QString& Folder, const QString& Archive);

// Unpacks the zip archive Archive into the folder Folder, which exists and is
// empty, keeping the permissions the archive records. An archive holding a
// name that would land outside Folder (an absolute name, a ".." component) is
// refused before anything is written.
TResult<> UnpackArchive(const QString& Archive, const QString& Folder);

}  // namespace korvath::cli
