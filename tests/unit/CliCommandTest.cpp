/*
 * Checks ParseCommandLine and ConnectionOptionsError. The parser takes the first non-option word
 * as the command and keeps the words after it as Args. Known options are consumed before or after
 * the command, and the default port is 22. Help requests return no exit code, while usage errors
 * return 2. ConnectionOptionsError wants the host and the password file together or neither.
 */
#include <gtest/gtest.h>

#include "TestText.h"
#include "cli/CliCommand.h"

using korvath::test::Q;

using namespace korvath;
using namespace korvath::cli;

namespace {

// Splits on single spaces and drops empty parts, so "" yields an empty list.
QStringList Words(const char* Text) {
    return Q(Text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

// One parser for every command: options before or after the command word.
TEST(CliCommandLine, ParsesOptionsAnywhere) {
    struct Case {
        const char* Args;
        const char* Command;
        const char* Rest;
        const char* Host;
        uint16_t Port;
        const char* User;
        const char* PasswordFile;
        bool AcceptNew;
    };
    // An option the parser knows, such as --password-file, is taken even after the command word.
    // Unknown words there, like --account or --x, stay in Args.
    const Case cases[] = {
        {"run true", "run", "true", "", 22, "", "", false},
        {"--host h --port 2222 --user u --password-file pw ls ~", "ls", "~", "h", 2222, "u", "pw",
         false},
        {"access show f --password-file pw --account", "access", "show f --account", "", 22, "",
         "pw", false},
        {"--accept-new-host-key servers --host h --user mc", "servers", "", "h", 22, "mc", "",
         true},
        {"get --x y", "get", "--x y", "", 22, "", "", false},
    };
    for (const Case& c : cases) {
        TCommandLine line;
        EXPECT_EQ(ParseCommandLine(Words(c.Args), line), std::nullopt) << c.Args;
        EXPECT_FALSE(line.Help) << c.Args;
        EXPECT_EQ(line.Command, Q(c.Command)) << c.Args;
        EXPECT_EQ(line.Args, Words(c.Rest)) << c.Args;
        EXPECT_EQ(line.Options.Host, Q(c.Host)) << c.Args;
        EXPECT_EQ(line.Options.Port, c.Port) << c.Args;
        EXPECT_EQ(line.Options.User, Q(c.User)) << c.Args;
        EXPECT_EQ(line.Options.PasswordFile, Q(c.PasswordFile)) << c.Args;
        EXPECT_EQ(line.Options.AcceptNewHostKey, c.AcceptNew) << c.Args;
    }

    // -h or --help anywhere sets Help without an error code.
    for (const char* help : {"--help", "run x -h", "--host h --help"}) {
        TCommandLine line;
        EXPECT_EQ(ParseCommandLine(Words(help), line), std::nullopt) << help;
        EXPECT_TRUE(line.Help) << help;
    }

    // No account is assumed for a host named on the command line.
    for (const char* usage : {"", "--port 0 run x", "--port 65536 run x", "--port x run y",
                              "--frob run x", "run x --host", "--settings-dir",
                              "--host h --password-file pw run x", "servers --host h --user"}) {
        TCommandLine line;
        // Each fails with 2: no command, a port of 0, above 65535 or not a number, an unknown
        // option before the command, an option missing its value, or a host given without --user.
        EXPECT_EQ(ParseCommandLine(Words(usage), line), std::optional<int>(2)) << usage;
    }
}

// The one check of the connection options of every command on the host.
TEST(CliCommandLine, ConnectionOptions) {
    const struct {
        const char* Host;
        const char* PasswordFile;
        const char* Error;
    } cases[] = {
        {"", "", ""},  // the saved sign-in files
        {"h", "pw", ""},
        {"h", "", "--password-file is required"},
        {"", "pw", "--host is required"},
    };
    for (const auto& c : cases) {
        TConnectOptions options;
        options.Host = Q(c.Host);
        options.PasswordFile = Q(c.PasswordFile);
        // An empty string means the options are accepted.
        EXPECT_EQ(ConnectionOptionsError(options), Q(c.Error)) << c.Host << "|" << c.PasswordFile;
    }
}
