/*
 * Tests the text that TRemoteFiles and THostPath put into host shell commands, and how
 * TRemoteFiles reads command output, using a scripted runner that records commands and replays
 * queued results. FixFileName puts a backslash before each shell-special character and keeps a
 * leading "~/" or a lone "~" so it expands. It wraps a line feed in single quotes and prefixes
 * "./" to a leading dash. QuoteUrl leaves plain URLs bare and single-quotes the rest. FormatText
 * fills %s-style placeholders and returns nothing for a malformed format. The last tests check
 * that commands longer than MaxCommandBytes in UTF-8 are never sent.
 */
#include <gtest/gtest.h>

#include "ScriptedRunner.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/FormatText.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;

TEST(FixFileName, SafeNamesAreSentExactlyAsEscapedByTheFivePasses) {
    const struct {
        const char* Name;
        const char* Fixed;
    } cases[] = {
        {"world", "world"},
        {"paper-1.20.1_final.jar", "paper-1.20.1_final.jar"},
        {"~/Servers/lobby/plugins/x.jar", "~/Servers/lobby/plugins/x.jar"},
        {"my world (copy)", "my\\ world\\ \\(copy\\)"},
        {"it's \"quoted\"", "it\\'s\\ \\\"quoted\\\""},
        {"~/Servers/a b/c'd", "~/Servers/a\\ b/c\\'d"},
        {"Caf\xC3\xA9 \xE2\x9C\x93", "Caf\xC3\xA9\\ \xE2\x9C\x93"},  // letters beyond ASCII pass
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRemoteFiles::FixFileName(Q(c.Name)), Q(c.Fixed)) << c.Name;
}

// Bash expands "~name" to another user's home, so "~" is escaped unless it is alone or starts
// "~/". Backslash-newline is a line continuation, so a line feed is quoted instead. A dash inside
// or after "~/" starts no option and stays.
TEST(FixFileName, EveryOtherShellCharacterIsEscaped) {
    const struct {
        const char* Name;
        const char* Fixed;
    } cases[] = {
        {"a$(touch ~/pwned);b c.txt", "a\\$\\(touch\\ \\~/pwned\\)\\;b\\ c.txt"},
        {"x`id`", "x\\`id\\`"},
        {"a\nb", "a'\n'b"},
        {"*?[]{a,b}!#&|<>\\^", "\\*\\?\\[\\]\\{a,b\\}\\!\\#\\&\\|\\<\\>\\\\\\^"},
        {"tab\there", "tab\\\there"},
        {"~root/x", "\\~root/x"},  // only "~/" and a lone "~" expand
        {"~", "~"},
        {"a~b", "a\\~b"},
        {"~/$HOME", "~/\\$HOME"},
        // A leading dash would be an option of the command.
        {"-a", "./-a"},
        {"-", "./-"},
        {"--help me", "./--help\\ me"},
        {"a-b", "a-b"},
        {"~/-r", "~/-r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRemoteFiles::FixFileName(Q(c.Name)), Q(c.Fixed)) << c.Name;
}

// One trailing delimiter is dropped, then the text after the last "/", "\" or ":" is returned;
// "dir//" leaves "dir/" and so an empty name.
TEST(ServExtractFileName, TakesTheLastComponent) {
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {
        {"~/Servers/lobby/world/", "world"},
        {"~/Servers/lobby/world", "world"},
        {"world", "world"},
        {"a/b:c", "c"},
        {"a\\b", "b"},
        {"dir//", ""},  // only one trailing delimiter goes
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRemoteFiles::ServExtractFileName(Q(c.Path)), Q(c.Name)) << c.Path;
}

// A URL with characters such as "$" or "&" is wrapped in single quotes, and an inner single quote
// becomes '\'' (close, escaped quote, reopen).
TEST(QuoteUrl, PlainUrlsStayAndOthersAreQuoted) {
    EXPECT_EQ(TRemoteFiles::QuoteUrl(Q("https://example.com/a/paper-1.20.jar")),
              Q("https://example.com/a/paper-1.20.jar"));
    EXPECT_EQ(TRemoteFiles::QuoteUrl(Q("https://x.org/get?a=1&b=$(id)")),
              Q("'https://x.org/get?a=1&b=$(id)'"));
    EXPECT_EQ(TRemoteFiles::QuoteUrl(Q("http://x/it's")), Q("'http://x/it'\\''s'"));
    // A "~" stays bare mid-path after "/", where bash does not expand it, but a word that starts
    // with "~" or has "~" after "=" or ":" is quoted; a leading dash is quoted too.
    const struct {
        const char* URL;
        const char* Word;
    } cases[] = {
        {"https://h/~user/a.jar", "https://h/~user/a.jar"},
        {"https://h/v=1.20/a.jar", "https://h/v=1.20/a.jar"},
        {"-K/etc/passwd", "'-K/etc/passwd'"},          // an option of curl
        {"x=~/a", "'x=~/a'"},                          // bash expands "~" after "="
        {"x=a:~/b", "'x=a:~/b'"},                      // and after ":" in such a word
        {"https://h/a?x=~/b", "'https://h/a?x=~/b'"},  // "=" and "~" together
        {"~/a", "'~/a'"},
    };
    for (const auto& c : cases) EXPECT_EQ(TRemoteFiles::QuoteUrl(Q(c.URL)), Q(c.Word)) << c.URL;
}

// A URL that starts with a dash makes DownloadFile return false before any command reaches the
// runner.
TEST(RemoteFiles, AUrlThatCurlWouldTakeForAnOptionIsNotSent) {
    test::ScriptedRunner runner;
    TRemoteFiles files(runner);
    EXPECT_FALSE(files.DownloadFile(Q("--version"), "~/x"));
    EXPECT_FALSE(files.DownloadFile(Q("-o/tmp/y"), "~/x"));
    EXPECT_TRUE(runner.Commands.isEmpty());
}

// A literal path is kept as written, while names added through Child, WithSuffix or HostPaths
// helpers are escaped. Inside a path a leading dash gets no "./", since it follows "/". Name
// returns the last component unescaped and ignores a trailing "/". Typed gives "./" to a leading
// dash and nothing for empty text.
TEST(HostPath, NamesAreEscapedOnTheWayIn) {
    const struct {
        const char* Label;
        THostPath Path;
        const char* Text;
        const char* Name;
    } cases[] = {
        {"fixed", THostPath("~/Servers/Data/info.conf"), "~/Servers/Data/info.conf", "info.conf"},
        {"fixed folder", THostPath("~/Servers/"), "~/Servers/", "Servers"},
        {"child of a folder", THostPath("~/Servers/").Child(Q("My World")), "~/Servers/My\\ World",
         "My World"},
        {"child of a file path", THostPath("~/Servers/a").Child(Q("b")), "~/Servers/a/b", "b"},
        {"catalogue folder", HostPaths::ServerFile(Q("x;touch ~/PWNED;#"), Q("server.properties")),
         "~/Servers/x\\;touch\\ \\~/PWNED\\;\\#/server.properties", "server.properties"},
        {"dash inside a path", THostPath("~/Servers/").Child(Q("-rf")), "~/Servers/-rf", "-rf"},
        {"tilde inside a path", THostPath("~/Servers/").Child(Q("~")), "~/Servers/\\~", "~"},
        {"suffix", HostPaths::ServiceScript(Q("lobby")), "~/Servers/Services/lobby.sh", "lobby.sh"},
        {"suffix escaped", THostPath("~/a").WithSuffix(Q(" $x")), "~/a\\ \\$x", "a $x"},
        {"typed home path", *THostPath::Typed(Q("~/a b/c")), "~/a\\ b/c", "c"},
        {"typed option", *THostPath::Typed(Q("-a")), "./-a", "-a"},
        {"typed folder", *THostPath::Typed(Q("~/w/my world/")), "~/w/my\\ world/", "my world"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Path.Text(), Q(c.Text)) << c.Label;
        EXPECT_EQ(c.Path.Name(), Q(c.Name)) << c.Label;
    }
    EXPECT_FALSE(THostPath::Typed(QString()).has_value());
}

// %s and %S take the next argument in turn, and %N:s takes argument N counted from zero and moves
// the next position to N+1. So "%1:s %0:S %s" gives lobby-folder, lobby, lobby-folder. %% is a
// literal percent sign. Running out of arguments, an unknown letter, a trailing "%" or an index
// out of range gives nullopt.
TEST(FormatText, FillsTheSystemsFormatSyntax) {
    const QStringList args = {Q("lobby"), Q("lobby-folder")};
    const struct {
        const char* Format;
        std::optional<const char*> Result;
    } cases[] = {
        {"~/Servers/Services/%S.sh", "~/Servers/Services/lobby.sh"},
        {"id=%s folder=%S", "id=lobby folder=lobby-folder"},
        {"%1:s %0:S %s", "lobby-folder lobby lobby-folder"},
        {"100%% %s", "100% lobby"},
        {"%s %s %s", std::nullopt},  // more placeholders than arguments
        {"50% off", std::nullopt},   // a percent sign that starts no placeholder
        {"%d", std::nullopt},
        {"end %", std::nullopt},
        {"%2:s", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> got = FormatText(Q(c.Format), args);
        if (c.Result)
            EXPECT_EQ(got, std::optional<QString>(Q(*c.Result))) << c.Format;
        else
            EXPECT_FALSE(got.has_value()) << c.Format;
    }
    // Arguments are inserted as they are, never read as placeholders.
    EXPECT_EQ(FormatText(Q("%s|%s"), {Q("%s"), Q("%%")}), std::optional<QString>(Q("%s|%%")));
}

// Each queued result answers the next command in order, so every call below uses up exactly one of
// them.
TEST(RemoteFiles, OutputsAreReadAsDescribed) {
    test::ScriptedRunner runner;
    TRemoteFiles files(runner);

    // Lines split at LF, empty items dropped, a CR kept.
    runner.QueueOk(Q("b.txt\nname\r\n\nworld\n"));
    // Output is split at LF only: empty items are dropped and a CR stays part of the name.
    EXPECT_EQ(files.ListDirectory(P("~/d")), (QStringList{Q("b.txt"), Q("name\r"), Q("world")}));
    // A failed listing with ErrShow is its error text as items.
    runner.QueueFail(1, Q(""));
    bool ok = true;
    // On failure the single item is "Error Code", the exit code, ": " and the output, and ok is
    // set false.
    EXPECT_EQ(files.ListDirectory(P("~/d"), &ok), QStringList{Q("Error Code1: ")});
    EXPECT_FALSE(ok);
    runner.QueueFail(1, Q("ls: x\n"));
    EXPECT_EQ(files.ListFiles(P("~/d")), QStringList());  // without ErrShow: nothing

    // FileExists is true only for a successful run whose output is "true", with or without one
    // trailing LF; "true\r\n" and a failed run both give false.
    const struct {
        bool Ok;
        const char* Output;
        bool Exists;
    } tests[] = {{true, "true\n", true},    {true, "true", true},   {true, "false\n", false},
                 {true, "true\r\n", false}, {false, "true", false}, {true, "", false}};
    for (const auto& t : tests) {
        t.Ok ? runner.QueueOk(Q(t.Output)) : runner.QueueFail(1, Q(t.Output));
        EXPECT_EQ(files.FileExists(P("~/f")), t.Exists) << t.Output;
    }

    // The size is read as a 64-bit integer; 8589934592 is 2^33, past the 32-bit range. Empty
    // output, a unit suffix such as "12K", or a failed run gives 0.
    const struct {
        bool Ok;
        const char* Output;
        int64_t Size;
    } sizes[] = {{true, "1000\n", 1000},
                 {true, "8589934592\n", 8589934592},
                 {true, "\n", 0},
                 {true, "12K\n", 0},
                 {false, "du: cannot access", 0}};
    for (const auto& s : sizes) {
        s.Ok ? runner.QueueOk(Q(s.Output)) : runner.QueueFail(1, Q(s.Output));
        EXPECT_EQ(files.GetItemSize(P("~/f")), s.Size) << s.Output;
    }
}

TEST(RemoteFiles, ACommandOverTheChannelLimitIsNotSent) {
    test::ScriptedRunner runner;
    TRemoteFiles files(runner);
    // Each "é" is two bytes on the wire: the limit counts bytes, not characters.
    const QString longName = QString(MaxCommandBytes / 2, QChar(0xE9));
    EXPECT_FALSE(files.CreateDirectory(test::P(longName)));
    bool ok = true;
    const QStringList list = files.ListDirectory(test::P(longName), &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(list.size(), 1);
    // A refused command is reported with exit code -1 in the usual error item, and nothing reaches
    // the runner.
    EXPECT_TRUE(list[0].startsWith(Q("Error Code-1: "))) << list[0].toStdString();
    EXPECT_TRUE(runner.Commands.isEmpty());

    // Six bytes of "mkdir " plus MaxCommandBytes-6 bytes of name is exactly the limit, and a
    // command of exactly that length is still sent.
    const QString fits = QString(MaxCommandBytes - 6, QLatin1Char('a'));  // "mkdir " + name
    EXPECT_EQ(Utf8Length(Q("mkdir ") + fits), MaxCommandBytes);
    EXPECT_TRUE(files.CreateDirectory(test::P(fits)));
    EXPECT_EQ(runner.Commands.size(), 1);
}
