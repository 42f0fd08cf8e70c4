/*
 * Tests NormaliseHostPath, which collapses repeated slashes and "." and ".." components while
 * keeping a leading "~" or "/" as a root that cannot be climbed above. It also tests
 * IsInsideBound, which compares paths by whole components, so text that merely begins with the
 * bound is not inside it.
 */
#include "files/FolderBound.h"

#include <gtest/gtest.h>

namespace korvath {
namespace {

TEST(FolderBound, NormalisesDotsAndSlashes) {
    const struct {
        const char* Path;
        std::optional<QString> Expected;
    } cases[] = {
        {"~/Servers/a/../b/", QStringLiteral("~/Servers/b/")},
        {"~/Servers//lobby/./x", QStringLiteral("~/Servers/lobby/x")},
        {"~/Servers/lobby/..", QStringLiteral("~/Servers/")},
        {"~", QStringLiteral("~/")},
        {"/srv/../etc", QStringLiteral("/etc")},
        {"~/..", std::nullopt},
        {"/..", std::nullopt},
        {"a/../..", std::nullopt},
        {"x~/Servers", QStringLiteral("x~/Servers")},
    };
    // A ".." that would pass the root gives no result, a lone "~" gains a slash, and a "~" not at
    // the start is ordinary text.
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseHostPath(QString::fromUtf8(c.Path)), c.Expected) << c.Path;
}

TEST(FolderBound, InsideOnlyByWholeComponents) {
    const QString bound = QStringLiteral("~/Servers/lobby");
    const struct {
        const char* Path;
        bool Inside;
    } cases[] = {
        {"~/Servers/lobby", true},           {"~/Servers/lobby/", true},
        {"~/Servers/lobby/world/", true},    {"~/Servers/lobby/a/../b", true},
        {"~/Servers/lobby2/", false},        {"/tmp/x~/Servers/lobby", false},
        {"/tmp/x~/Servers/lobby/", false},   {"~/Servers/lobby/../other/", false},
        {"~/Servers/lobby/../../..", false}, {"~/Servers/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideBound(QString::fromUtf8(c.Path), bound), c.Inside) << c.Path;
    // An empty bound holds every path, and a trailing slash on the bound makes no difference.
    EXPECT_TRUE(IsInsideBound(QStringLiteral("/anywhere/"), QString()));
    EXPECT_TRUE(IsInsideBound(QStringLiteral("~/Servers/lobby/plugins/x"),
                              QStringLiteral("~/Servers/lobby/plugins/")));
}

}  // namespace
}  // namespace korvath
