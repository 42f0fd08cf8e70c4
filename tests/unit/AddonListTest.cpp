#include <gtest/gtest.h>

#include "TestText.h"
#include "files/AddonList.h"

using korvath::test::Q;

using namespace korvath;

// The name proposed for a download: what follows the address's last "/" or
// ":", whichever comes later.
TEST(AddonList, ProposesTheNameAfterTheLastSlashOrColon) {
    const struct {
        const char* URL;
        const char* Name;
    } cases[] = {
        {"https://example.org/files/Plugin-1.2.jar", "Plugin-1.2.jar"},
        {"https://example.org/plugin/download", "download"},
        {"https://example.org/dl?file=a:b.jar", "b.jar"},
        {"https://example.org/files/", ""},
        {"no-separator.jar", "no-separator.jar"},
        {"a:b/c", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAddonList::ProposedAddonName(Q(c.URL)), Q(c.Name)) << c.URL;
}

// The zip test compares the text from the last "." exactly.
TEST(AddonList, OnlyALowerCaseZipExtensionIsAZip) {
    const struct {
        const char* Name;
        bool Zip;
    } cases[] = {{"Pack.zip", true}, {"Pack.ZIP", false}, {"Pack.Zip", false}, {"a.zip.jar", false},
                 {"zip", false},     {".zip", true},      {"Pack.zip ", false}};
    for (const auto& c : cases) EXPECT_EQ(TAddonList::IsZipName(Q(c.Name)), c.Zip) << c.Name;
}

// The five tabs with their captions, kind names and folders; the command
// line's kind words.
TEST(AddonList, TheTabsAndTheirKinds) {
    const auto tabs = AddonTabs();
    ASSERT_EQ(tabs.size(), 5u);
    const char* captions[] = {"     Plugins     ", "     Mods     ", "     Addons     ",
                              "     Datapacks     ", "     Files     "};
    const char* names[] = {"plugin", "mod", "addon", "datapack", ""};
    const char* folders[] = {"plugins", "mods", "addons", "world/datapacks", ""};
    for (size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_STREQ(tabs[i].Caption, captions[i]);
        EXPECT_STREQ(tabs[i].Name, names[i]);
        EXPECT_STREQ(tabs[i].Folder, folders[i]);
    }
    EXPECT_EQ(AddonKindOfWord(Q("plugins")), 0);
    EXPECT_EQ(AddonKindOfWord(Q("datapacks")), 3);
    EXPECT_EQ(AddonKindOfWord(Q("plugin")), std::nullopt);
    EXPECT_EQ(AddonKindOfWord(Q("s")), std::nullopt);
    EXPECT_EQ(AddonKindOfWord(Q("Mods")), std::nullopt);
}
