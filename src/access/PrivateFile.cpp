/*
 * Writes secret files and makes their folders so that other users of the machine never get a
 * moment of access to them. WritePrivateFile puts the bytes into a temporary file that mkstemp
 * creates beside the target, flushes it to disk, and renames it over the target, so a reader sees
 * either the old file or the whole new one. MakePrivateFolder creates each missing folder from the
 * root downward with mode 0700, then narrows the final folder when group or others hold any bits
 * on it.
 */
#include "access/PrivateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

namespace korvath {

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OthersBits = 0077;

// Loops because write may take only part of the buffer. A call interrupted by a signal (EINTR) is
// retried; any other error, or a write of zero bytes, ends the loop with false.
bool WriteAll(int Fd, const QByteArray& Bytes) {
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t n =
            ::write(Fd, Bytes.constData() + done, static_cast<size_t>(Bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

bool WritePrivateFile(const QString& FilePath, const QByteArray& Bytes) {
    const QFileInfo info(FilePath);
    // The temporary file is named after the link's target, not the link, so the rename replaces
    // the target and the link keeps pointing at the new file.
    const QString target = info.isSymLink() ? info.symLinkTarget() : FilePath;
    const QByteArray targetName = QFile::encodeName(target);
    // mkstemp makes the file 0600 whatever the umask, and a name no other
    // write uses.
    QByteArray tempName = targetName + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, Bytes) && ::fsync(fd) == 0;
    // close runs even when the write or fsync failed, so the descriptor is always released; a
    // failing close also fails the whole write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempName.constData(), targetName.constData()) == 0;
    if (!ok) ::unlink(tempName.constData());
    return ok;
}

bool MakePrivateFolder(const QString& Folder) {
    const QString path = QDir::cleanPath(QDir(Folder).absolutePath());
    // The missing folders, from the one nearest the root down to Folder.
    QStringList missing;
    // Example: for /a/b/c with only /a present, the loop prepends /a/b/c and then /a/b, leaving
    // [/a/b, /a/b/c], so each mkdir finds its parent already made. The root's parent is the root
    // itself, which ends the loop.
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at) break;
        at = parent;
    }
    // EEXIST is accepted because another process may make the folder between the exists check and
    // mkdir.
    for (const QString& folder : missing)
        if (::mkdir(QFile::encodeName(folder).constData(), OwnerOnlyFolder) != 0 && errno != EEXIST)
            return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Only the owner may chmod, so a folder of another user is left as it is; the mask 07700 keeps
    // the setuid, setgid and sticky bits and the owner's bits, and clears those of group and
    // others.
    if ((st.st_mode & OthersBits) != 0 && st.st_uid == ::geteuid())
        ::chmod(name.constData(), st.st_mode & 07700);
    return true;
}

}  // namespace korvath
