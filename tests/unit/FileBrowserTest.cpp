/*
 * Tests TFileBrowser's static helpers. ParentLocation drops the last component of a location that
 * ends in "/". MayGoUp allows that parent only while it stays inside the bound by whole
 * components. IsTextFile picks names by extension, and SortOrdinal orders names by code unit.
 */
#include <gtest/gtest.h>

#include "TestText.h"
#include "files/FileBrowser.h"

using korvath::TFileBrowser;
using korvath::test::Q;

TEST(FileBrowser, DirectoryUpGoesToTheParentOnlyInsideTheBound) {
    const struct {
        const char* Location;
        const char* Bound;
        const char* Parent;
        bool MayGo;
    } cases[] = {
        {"~/Servers/lobby/world/", "~/Servers/lobby", "~/Servers/lobby/", true},
        {"~/Servers/lobby/", "~/Servers/lobby", "~/Servers/", false},
        {"~/Servers/lobby/plugins/x/", "~/Servers/lobby/plugins/", "~/Servers/lobby/plugins/",
         true},
        {"~/Servers/lobby/plugins/", "~/Servers/lobby/plugins/", "~/Servers/lobby/", false},
        // Text that merely holds the bound is not inside it.
        {"~/Servers/lobby2/x/", "~/Servers/lobby", "~/Servers/lobby2/", false},
        {"/tmp/x~/Servers/lobby/a/", "~/Servers/lobby", "/tmp/x~/Servers/lobby/", false},
        {"~/Servers/lobby/../other/a/", "~/Servers/lobby", "~/Servers/lobby/../other/", false},
        // An empty bound holds everything below the second "/".
        {"/srv/a/b/", "", "/srv/a/", true},
        {"/srv/a/", "", "/srv/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Location);
        EXPECT_EQ(TFileBrowser::ParentLocation(Q(c.Location)), Q(c.Parent));
        // MayGo is judged on the parent, not the location, so going up from the bound itself is
        // refused because its parent lies above it.
        EXPECT_EQ(TFileBrowser::MayGoUp(Q(c.Parent), Q(c.Bound)), c.MayGo);
    }
}

TEST(FileBrowser, TextFilesAndOrdinalOrder) {
    for (const char* name : {"notes.TXT", "a.json", "b.yml", "level.dat", "server.properties",
                             "start.sh", "c.cfg", "pack.mcmeta", "d.ini"})
        EXPECT_TRUE(TFileBrowser::IsTextFile(Q(name))) << name;
    // A bare "txt", an unlisted extension and a name whose last extension differs are not text;
    // case is ignored (notes.TXT).
    for (const char* name : {"server.jar", "txt", "a.yaml", "a.txt.zip"})
        EXPECT_FALSE(TFileBrowser::IsTextFile(Q(name))) << name;
    QStringList names{Q("alpha.txt"), Q("Zeta.txt"), Q("_x"), Q("Ä"), Q("10"), Q("9")};
    // Ordinal order compares code units: digits come before capitals, "_" between capitals and
    // small letters, "10" before "9", and "Ä" last.
    TFileBrowser::SortOrdinal(names);
    EXPECT_EQ(names,
              (QStringList{Q("10"), Q("9"), Q("Zeta.txt"), Q("_x"), Q("alpha.txt"), Q("Ä")}));
}
