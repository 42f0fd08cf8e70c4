/*
 * Packs a local folder into a zip archive and unpacks such an archive into a local folder, both
 * through libzip. PackFolder adds one entry per folder or regular file and stores each path's stat
 * mode in the entry's Unix external attributes. UnpackArchive reads those attributes back to tell
 * folders from files and to restore their permissions. It checks every entry name before writing
 * anything, and sets folder permissions only after all files are in place.
 */
#include "cli/FolderArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <memory>

namespace korvath::cli {

namespace {

// Any early return abandons the archive with zip_discard, so nothing added to it is written; a
// closed archive must be released before this runs.
struct TZipCloser {
    void operator()(zip_t* Zip) const { zip_discard(Zip); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

struct TZipFileCloser {
    void operator()(zip_file_t* File) const { zip_fclose(File); }
};

QString ZipError(int Code) {
    zip_error_t error;
    zip_error_init_with_code(&error, Code);
    QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString ZipError(zip_t* Zip) {
    return QString::fromLocal8Bit(zip_strerror(Zip));
}

// The permission bits of a local path (following links), or nothing.
std::optional<mode_t> Mode(const QString& Path) {
    struct stat st {};
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0) return std::nullopt;
    return st.st_mode;
}

// Whether an archive name stays inside the folder it is unpacked into.
bool StaysInside(const QByteArray& Name) {
    // Rejects an empty or absolute name and any ".." component: "a/../b" splits into "a", "..",
    // "b" and fails, while "a//b" and "a/..b" pass.
    if (Name.isEmpty() || Name.startsWith('/')) return false;
    for (const QByteArray& part : Name.split('/'))
        if (part == "..") return false;
    return true;
}

}  // namespace

TResult<> PackFolder(const QString& Folder, const QString& Archive) {
    if (!QFileInfo(Folder).isDir()) return Fail(QStringLiteral("%1 is not a folder").arg(Folder));
    int code = 0;
    TZip zip(zip_open(QFile::encodeName(Archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) return Fail(QStringLiteral("cannot make %1: %2").arg(Archive, ZipError(code)));
    const QString top = QFileInfo(Folder).absoluteFilePath();
    const QDir root(top);
    // Hidden and System also bring in dot names and entries such as sockets or broken links, which
    // then stop the packing below instead of being skipped.
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QByteArray name = QFile::encodeName(root.relativeFilePath(path));
        // stat follows links, so a link to a file reports the file's mode, and a broken link has
        // no mode and stops the packing.
        const std::optional<mode_t> mode = Mode(path);
        if (!mode) return Fail(QStringLiteral("cannot read %1").arg(path));
        zip_int64_t index = -1;
        if (S_ISDIR(*mode)) {
            if (info.isSymLink())
                return Fail(
                    QStringLiteral("%1 is a link to a folder, which is not sent").arg(path));
            index = zip_dir_add(zip.get(), name.constData(), ZIP_FL_ENC_GUESS);
        } else if (S_ISREG(*mode)) {
            // libzip only records the path here; the file's bytes are read when zip_close writes
            // the archive, so a read error then shows up as the write failure at the end.
            zip_source_t* source =
                zip_source_file(zip.get(), QFile::encodeName(path).constData(), 0, -1);
            if (source == nullptr)
                return Fail(QStringLiteral("cannot read %1: %2").arg(path, ZipError(zip.get())));
            index = zip_file_add(zip.get(), name.constData(), source, ZIP_FL_ENC_GUESS);
            // After a failed add, libzip leaves the source with the caller, so it is freed here;
            // after a successful add, the archive owns it.
            if (index < 0)
                zip_source_free(source);
            else
                zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE,
                                         0);
        } else {
            return Fail(QStringLiteral("%1 is neither a file nor a folder").arg(path));
        }
        if (index < 0)
            return Fail(QStringLiteral("cannot pack %1: %2").arg(path, ZipError(zip.get())));
        // The whole stat mode, type bits included, goes into the top 16 bits (a folder as 040755,
        // a file as 0100644); UnpackArchive shifts it back down.
        zip_file_set_external_attributes(zip.get(), static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(*mode) << 16);
    }
    // When zip_close fails, the archive stays open, so TZip still discards it on this return.
    if (zip_close(zip.get()) != 0)
        return Fail(QStringLiteral("cannot write %1: %2").arg(Archive, ZipError(zip.get())));
    (void)zip.release();
    return {};
}

TResult<> UnpackArchive(const QString& Archive, const QString& Folder) {
    int code = 0;
    TZip zip(zip_open(QFile::encodeName(Archive).constData(), ZIP_RDONLY, &code));
    if (!zip) return Fail(QStringLiteral("cannot open %1: %2").arg(Archive, ZipError(code)));
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Every name is checked before anything is written.
    QList<QByteArray> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw bytes as stored, with no conversion; a missing name counts as empty.
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        QByteArray name = raw != nullptr ? QByteArray(raw) : QByteArray();
        // Only one leading "./" is dropped: "./a/b" becomes "a/b" and "./" becomes empty.
        if (name.startsWith("./")) name = name.mid(2);
        if (name.isEmpty() || name == ".") {
            // The placeholder keeps names aligned with the entry indices, since the second pass
            // reads names[i].
            names.append(QByteArray());  // the folder itself
            continue;
        }
        if (!StaysInside(name))
            return Fail(QStringLiteral("the archive holds a name outside its folder: %1")
                            .arg(QString::fromUtf8(name)));
        names.append(name);
    }
    const QString root = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    // Folders get their permissions last, so that a read-only one still takes
    // its files.
    QList<QPair<QString, mode_t>> folders;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QByteArray& name = names[i];
        if (name.isEmpty()) continue;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip.get(), static_cast<zip_uint64_t>(i), 0, &opsys,
                                         &attributes);
        // Attributes recorded by other systems give mode 0, which skips chmod and leaves folder
        // detection to a trailing "/".
        const mode_t mode = opsys == ZIP_OPSYS_UNIX ? (attributes >> 16) : 0;
        const QString path = root + QFile::decodeName(name);
        const bool isFolder = name.endsWith('/') || (mode != 0 && S_ISDIR(mode));
        if (isFolder) {
            if (!QDir().mkpath(path))
                return Fail(QStringLiteral("cannot make the folder %1").arg(path));
            if (mode != 0) folders.append({path, mode & 07777});
            continue;
        }
        // The parent is made even when the archive lists no entry for it; such folders keep
        // default permissions.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return Fail(QStringLiteral("cannot make the folder of %1").arg(path));
        std::unique_ptr<zip_file_t, TZipFileCloser> in(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!in)
            return Fail(QStringLiteral("cannot read %1 in the archive: %2")
                            .arg(QString::fromUtf8(name), ZipError(zip.get())));
        // Never a link or a file of the same name: only new files are written.
        QFile out(path);
        // NewOnly also makes a second entry with the same name fail, instead of overwriting the
        // first.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
            if (n < 0)
                return Fail(QStringLiteral("cannot read %1 in the archive: %2")
                                .arg(QString::fromUtf8(name), ZipError(zip.get())));
            if (n == 0) break;
            if (out.write(buffer.constData(), n) != n)
                return Fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
        }
        if (!out.flush())
            return Fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
        out.close();
        // Only the 0777 bits are applied, so a recorded 0100755 becomes 0755.
        if (mode != 0) ::chmod(QFile::encodeName(path).constData(), mode & 0777);
    }
    // Reverse order sets a child before its parent when the archive lists each parent first, so a
    // parent losing search permission cannot block its children's chmod.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        ::chmod(QFile::encodeName(it->first).constData(), it->second & 0777);
    return {};
}

}  // namespace korvath::cli
