#pragma once

#include <QByteArray>
#include <QString>

namespace korvath {

// Files that hold secrets (host passwords, keys to access files) are kept
// from other users of the machine from the moment they exist: never created
// with the process umask and narrowed afterwards, which would leave a moment
// in which another user could open them.

// Replaces FilePath with Bytes in one step, as a file only its owner may read
// and write (0600). The bytes go into a new file beside it, made 0600 when it
// is made, which then takes FilePath's place; an earlier file with looser
// rights is thereby replaced, not reused. A symbolic link is followed and
// the file it names replaced. False, with FilePath untouched and no new file
// left behind, when any step failed.
bool WritePrivateFile(const QString& FilePath, const QByteArray& Bytes);

// Makes Folder and every missing folder above it, each new one 0700 (as the
// XDG base directory rules ask), and narrows an existing Folder that others
// may enter to its owner. False when Folder is not there afterwards.
bool MakePrivateFolder(const QString& Folder);

}  // namespace korvath
