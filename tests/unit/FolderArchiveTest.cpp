/*
 * Round-trip and escape tests for PackFolder and UnpackArchive. Files are written into a temporary
 * folder, packed into a zip and unpacked elsewhere, and the two trees are compared as sorted text
 * lines. The escape test builds its zip directly with libzip, so that it can hold entry names
 * leading out of the target folder. It then checks that the whole archive is refused before even
 * the harmless first entry is written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "TestText.h"
#include "cli/FolderArchive.h"

using korvath::test::Q;

using namespace korvath::cli;

namespace {

// Missing parent folders are made first; a failed ASSERT_TRUE here only returns from this helper,
// not from the calling test.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Every path under Folder with its content ("/" for a folder) and mode bits.
QStringList Tree(const QString& Folder) {
    QStringList out;
    QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        QFile f(path);
        // The mode is masked to permission bits and printed in octal, so run.sh made 0750 shows as
        // 750; a file that cannot be opened shows "?".
        const QString content = it.fileInfo().isDir()         ? Q("/")
                                : f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                                              : Q("?");
        out << QDir(Folder).relativeFilePath(path) + Q(" ") + content + Q(" ") +
                   QString::number(st.st_mode & 0777, 8);
    }
    // Sorted because directory iteration gives no fixed order.
    out.sort();
    return out;
}

}  // namespace

// A folder packed and unpacked again is the same folder: nested folders,
// empty ones, dot-files, odd names and the permissions.
TEST(FolderArchive, PackAndUnpackRoundTrip) {
    QTemporaryDir dir;
    const QString src = dir.filePath(Q("src"));
    WriteFile(src + Q("/.dot"), "dot");
    WriteFile(src + Q("/nested/deeper/-dash"), "dash");
    WriteFile(src + Q("/nested/it's $(x) \"q\".txt"), "odd");
    WriteFile(src + Q("/run.sh"), "#!/bin/sh\n");
    ::chmod(QFile::encodeName(src + Q("/run.sh")).constData(), 0750);
    QDir().mkpath(src + Q("/empty"));
    ASSERT_TRUE(PackFolder(src, dir.filePath(Q("a.zip"))).Ok());
    const QString back = dir.filePath(Q("back"));
    ASSERT_TRUE(QDir().mkdir(back));
    const korvath::TResult<> unpacked = UnpackArchive(dir.filePath(Q("a.zip")), back);
    ASSERT_TRUE(unpacked.Ok()) << unpacked.Error().toStdString();
    EXPECT_EQ(Tree(back), Tree(src));
    // Seven entries: the folders nested, nested/deeper and empty, and the four files.
    EXPECT_EQ(Tree(back).size(), 7);
}

// An archive with a name that leads out of its folder is refused before
// anything is written.
TEST(FolderArchive, NamesOutsideTheFolderAreRefused) {
    for (const char* evil : {"../evil.txt", "/tmp/evil.txt", "a/../../evil.txt"}) {
        SCOPED_TRACE(evil);
        QTemporaryDir dir;
        const QByteArray archive = QFile::encodeName(dir.filePath(Q("evil.zip")));
        int code = 0;
        zip_t* zip = zip_open(archive.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(zip, nullptr);
        static const char first[] = "fine";
        for (const char* name : {"first.txt", evil}) {
            // Both entries share one static buffer; the escaping name comes second, so an empty
            // target proves nothing was extracted before the refusal.
            zip_source_t* source = zip_source_buffer(zip, first, 4, 0);
            ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8), 0);
        }
        ASSERT_EQ(zip_close(zip), 0);
        // The target sits one level down so that the escaping names would land in into/, which is
        // checked by name.
        const QString into = dir.filePath(Q("into/inner"));
        ASSERT_TRUE(QDir().mkpath(into));
        const korvath::TResult<> unpacked = UnpackArchive(dir.filePath(Q("evil.zip")), into);
        EXPECT_FALSE(unpacked.Ok());
        EXPECT_TRUE(unpacked.Error().contains(Q("outside its folder")));
        EXPECT_TRUE(QDir(into).isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(Q("into/evil.txt"))));
    }
}
