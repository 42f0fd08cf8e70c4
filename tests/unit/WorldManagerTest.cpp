/*
 * Tests the world zip checks: the verdict drawn from entry names, names that escape the unpack
 * folder, reading archives written by MakeZip, and the nested-world warning text. It also covers
 * the world size arithmetic and the table of deletable parts. Most checks are tables run against
 * pure functions; ValidateWorldZip and ReadZipNames read real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestText.h"
#include "ZipMaker.h"
#include "files/WorldManager.h"

using korvath::test::Q;

using namespace korvath;

namespace {

// Turns C strings into a QStringList to keep the tables short.
QStringList Names(std::initializer_list<const char*> List) {
    QStringList out;
    for (const char* name : List) out << Q(name);
    return out;
}

}  // namespace

// The verdict walks the file names: folder entries and "desktop.ini" do not
// count; the files must not all share one top component, the root counting
// as one.
TEST(WorldZip, VerdictOfTheEntryNames) {
    using V = TWorldZipVerdict;
    // "x:desktop.ini" is skipped like "desktop.ini", so the colon acts as a separator.
    // "DESKTOP.INI" counts, so the match is case-sensitive, and with it counted the root and
    // world/ make two tops, giving Valid.
    const struct {
        const char* Name;
        QStringList Entries;
        V Verdict;
    } cases[] = {
        {"level.dat at the root beside region", Names({"level.dat", "region/r.0.0.mca"}), V::Valid},
        {"folders first", Names({"region/", "region/r.0.0.mca", "level.dat"}), V::Valid},
        {"all in world/", Names({"world/", "world/level.dat", "world/region/r.0.0.mca"}),
         V::Nested},
        {"a single root file", Names({"level.dat"}), V::Nested},
        {"only root files", Names({"level.dat", "session.lock"}), V::Nested},
        {"folders and desktop.ini", Names({"world/", "desktop.ini", "world/desktop.ini", "a/b/"}),
         V::Empty},
        {"no entries", QStringList(), V::Empty},
        {"desktop.ini does not split the folder",
         Names({"world/level.dat", "desktop.ini", "world/region/r.0.0.mca"}), V::Nested},
        {"a name ending in desktop.ini after a colon", Names({"world/level.dat", "x:desktop.ini"}),
         V::Nested},
        {"DESKTOP.INI counts", Names({"world/level.dat", "DESKTOP.INI"}), V::Valid},
        {"two folders", Names({"a/x", "b/y"}), V::Valid},
    };
    // The case name goes into the failure message, since the verdict alone would not say which
    // case failed.
    for (const auto& c : cases) EXPECT_EQ(WorldZipVerdict(c.Entries), c.Verdict) << c.Name;
}

// Names that would leave the folder they are unpacked into.
TEST(WorldZip, EscapingNames) {
    // Names that are "..", or that start with "/" or "\", escape, and a backslash separates parts
    // like a slash. "..x/y" and "x.." have no part that is exactly "..", so they stay.
    const QStringList names = Names({"level.dat", "../up", "region/../../out", "/etc/x", "\\abs",
                                     "a\\..\\b", "..x/y", "x..", "a/b/"});
    EXPECT_EQ(EscapingZipNames(names),
              Names({"../up", "region/../../out", "/etc/x", "\\abs", "a\\..\\b"}));
}

// Archives read through the zip library, and a file that is none.
TEST(WorldZip, ReadsRealArchives) {
    QTemporaryDir dir;
    using V = TWorldZipVerdict;
    const struct {
        const char* File;
        std::vector<std::pair<QByteArray, QByteArray>> Entries;
        V Verdict;
    } cases[] = {
        {"valid.zip", {{"level.dat", "L"}, {"region/", ""}, {"region/r.0.0.mca", "R"}}, V::Valid},
        {"nested.zip",
         {{"world/", ""}, {"world/level.dat", "L"}, {"world/region/r.0.0.mca", "R"}},
         V::Nested},
        {"empty.zip", {{"world/", ""}, {"desktop.ini", "x"}, {"world/desktop.ini", "x"}}, V::Empty},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(Q(c.File));
        // The same entries as the name table, written as real archives so the zip library's
        // reading is tested too.
        ASSERT_TRUE(test::MakeZip(path, c.Entries)) << c.File;
        const TResult<TWorldZipVerdict> verdict = ValidateWorldZip(path);
        ASSERT_TRUE(verdict.Ok()) << verdict.Error().toStdString();
        EXPECT_EQ(*verdict, c.Verdict) << c.File;
    }
    const TResult<QStringList> names = ReadZipNames(dir.filePath(Q("valid.zip")));
    ASSERT_TRUE(names.Ok());
    // The names come back in archive order, folder entries included.
    EXPECT_EQ(*names, Names({"level.dat", "region/", "region/r.0.0.mca"}));

    QFile text(dir.filePath(Q("text.zip")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an archive");
    text.close();
    // Both a file that is not an archive and a missing file fail, and each error starts with the
    // path and ": ".
    for (const char* file : {"text.zip", "missing.zip"}) {
        const TResult<TWorldZipVerdict> verdict = ValidateWorldZip(dir.filePath(Q(file)));
        EXPECT_FALSE(verdict.Ok()) << file;
        EXPECT_TRUE(verdict.Error().startsWith(dir.filePath(Q(file)) + Q(": ")))
            << verdict.Error().toStdString();
    }
}

// The "nested" text: six lines, each but the last ended by a lone carriage
// return.
TEST(WorldZip, NestedTextLines) {
    const QString& text = TWorldManager::NestedText;
    // Lines are split by a lone carriage return only; the two empty items are blank lines.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_EQ(text.split(QLatin1Char('\r')),
              Names({"The world files must be at the root of the zip file. Not nested in another "
                     "folder.",
                     "", "Good Example: zipfile.zip/<world files>",
                     "Bad Example: zipfile.zip/world/<world files>", "",
                     "Please fix this as the world will not work otherwise."}));
}

// The sizes of both layouts, and the deletion list's entries.
TEST(WorldSizes, BothLayoutsAndTheDeletionList) {
    // With true the 100 is one part and the total is 100 + 20 + 7 = 127. With false the 100 is the
    // total, and the remainder is 100 - 20 - 7 = 73.
    EXPECT_EQ(WorldSizesOf(true, 100, 20, 7), (TWorldSizes{127, 100, 20, 7, true}));
    EXPECT_EQ(WorldSizesOf(false, 100, 20, 7), (TWorldSizes{100, 73, 20, 7, false}));
    EXPECT_EQ(TWorldManager::SizeLabel(512), Q("512 B"));

    QStringList rows;
    for (const TWorldPartInfo& part : WorldParts()) {
        QStringList folders;
        for (const char* folder : part.Folders) folders << Q(folder);
        rows << Q(part.Text) + Q(": ") + folders.join(Q(" "));
        // Each part's Word maps back to its own index in WorldParts.
        EXPECT_EQ(WorldPartOfWord(Q(part.Word)), rows.size() - 1);
    }
    EXPECT_EQ(rows,
              Names({"Everything: world",
                     "Overworld: world/data world/entities world/poi "
                     "world/region",
                     "Nether: world/DIM-1 world_nether", "End: world/DIM1 world_the_end",
                     "Player Data: world/playerdata", "Player Stats: world/stats",
                     "Player Advancements: world/advancements", "Datapacks: world/datapacks"}));
    // "Nether" is the part's text and gives -1, so lookup matches Word only, which for this part
    // differs from its text.
    EXPECT_EQ(WorldPartOfWord(Q("Nether")), -1);
}
