/*
 * Runs the command-line tool, built at KORVATH_CLI_PATH, as a child process and checks its exit
 * codes, standard output and standard error. RunCli writes the given input and then closes the
 * child's standard input, so prompts for a password or a key read that input and then reach end of
 * file. The key tests compare `key make` with MakeLoginKey and feed the key back to `key parse` in
 * several forms. The access tests write files with TAccess itself and read them with `access
 * show`. The usage tests expect exit code 2 for bad usage, and the failure tests expect 1 with a
 * one-line error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "access/AccessRules.h"
#include "access/Cipher.h"
#include "access/Credentials.h"

using namespace korvath;

namespace {

struct CliResult {
    // Stays -1 when the process cannot start or does not exit normally.
    int Exit = -1;
    QString Out;
    QString Err;
};

CliResult RunCli(const QStringList& Args, const QByteArray& Input = QByteArray()) {
    QProcess p;
    p.start(QStringLiteral(KORVATH_CLI_PATH), Args);
    if (!p.waitForStarted()) return {};
    p.write(Input);
    // Without closing the channel, a tool that reads standard input to its end would wait forever,
    // since waitForFinished(-1) has no timeout.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The QFile closes when it goes out of scope, so the bytes are on disk before any child process
// reads the path.
QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes) {
    const QString path = Dir.filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return path;
}

bool OneLine(const QString& Text) {
    // True only for text with exactly one newline, at its end: "x\n" passes, while "a\nb\n" and
    // "x" fail.
    return Text.endsWith(QLatin1Char('\n')) && Text.count(QLatin1Char('\n')) == 1;
}

// One user with two main permissions, a default rule granting only the Information page, and one
// viewable server rule; both access tests reuse it.
TAccess Rules() {
    TAccess a;
    a.UserID = QStringLiteral("Zoë");
    a.FPerms = {TMainPerms::CreateServers, TMainPerms::ViewUsers};
    a.FDefaultAccess.PagesAccess = {TServPageAccess::Information};
    TServerAccess lobby;
    lobby.ServerID = QStringLiteral("lobby");
    lobby.ViewServer = true;
    lobby.PagesAccess = {TServPageAccess::Console, TServPageAccess::Players};
    lobby.SettingsAccess = {TServAccess::Start, TServAccess::ToggleMods};
    a.AddServer(lobby);
    return a;
}

}  // namespace

TEST(CliKey, MakeAndParse) {
    QTemporaryDir dir;
    // The password file has a second line. The expected password is its first line only, with a
    // space, punctuation and a non-ASCII letter kept.
    const QString pwFile = WriteFile(dir, QStringLiteral("pw"), "hunter2 ;#ü\nsecond line\n");
    const TCredentials expected{QStringLiteral("mc.example.org"), 2222, QStringLiteral("ops"),
                                QStringLiteral("hunter2 ;#ü")};

    // From a password file, and asked on standard input when none is given.
    for (const bool fromFile : {true, false}) {
        QStringList args{QStringLiteral("--host"), expected.Host,
                         QStringLiteral("--port"), QStringLiteral("2222"),
                         QStringLiteral("--user"), expected.Username};
        if (fromFile) args << QStringLiteral("--password-file") << pwFile;
        args << QStringLiteral("key") << QStringLiteral("make");
        const CliResult made =
            RunCli(args, fromFile ? QByteArray() : expected.Password.toUtf8() + "\n");
        ASSERT_EQ(made.Exit, 0) << made.Err.toStdString();
        // The printed key must equal what MakeLoginKey gives for the same credentials, plus one
        // newline.
        EXPECT_EQ(made.Out, MakeLoginKey(expected) + QLatin1Char('\n'));

        const QString key = made.Out.trimmed();
        // The key as an argument, or with "-" read from standard input (one
        // line, its line end dropped), so that it stays out of the process list.
        const struct {
            QString Argument;
            QByteArray Input;
        } ways[] = {
            {key, {}},
            {key.toLower(), {}},
            {QStringLiteral("-"), key.toUtf8() + "\n"},
            {QStringLiteral("-"), key.toLower().toUtf8() + "\r\n"},
            {QStringLiteral("-"), key.toUtf8()},
        };
        for (const auto& way : ways) {
            const CliResult parsed =
                RunCli({QStringLiteral("key"), QStringLiteral("parse"), way.Argument}, way.Input);
            EXPECT_EQ(parsed.Exit, 0) << parsed.Err.toStdString();
            EXPECT_EQ(parsed.Out,
                      QStringLiteral("Host: mc.example.org\nPort: 2222\nUsername: ops\n"));
            // Parsing prints host, port and user only, never the password.
            EXPECT_FALSE(parsed.Out.contains(QStringLiteral("hunter2")));
        }
    }

    for (const QString& bad : {QStringLiteral("XYZ1"), QString(),
                               EncryptString(QStringLiteral("h\ru\rp\r22a"), LoginKeyCipherKey)}) {
        // As an argument, and from standard input.
        for (const bool piped : {false, true}) {
            const CliResult r =
                piped
                    ? RunCli({QStringLiteral("key"), QStringLiteral("parse"), QStringLiteral("-")},
                             bad.toUtf8() + "\n")
                    : RunCli({QStringLiteral("key"), QStringLiteral("parse"), bad});
            // Every bad key gets the same message on standard error and exit code 1, whether
            // passed or piped.
            EXPECT_EQ(r.Exit, 1) << bad.toStdString();
            EXPECT_EQ(r.Err, QStringLiteral("Sorry, that key is invalid.\n"));
            EXPECT_TRUE(r.Out.isEmpty());
        }
    }

    const CliResult help = RunCli({QStringLiteral("--help")});
    // The general help must mention the piped form of key parse.
    EXPECT_TRUE(help.Out.contains(QStringLiteral("key parse -"))) << help.Out.toStdString();

    // "help COMMAND" prints that command's lines of the usage text alone.
    const CliResult keyHelp = RunCli({QStringLiteral("help"), QStringLiteral("key")});
    EXPECT_EQ(keyHelp.Exit, 0);
    EXPECT_TRUE(keyHelp.Out.startsWith(QStringLiteral("  key make"))) << keyHelp.Out.toStdString();
    EXPECT_TRUE(keyHelp.Out.contains(QStringLiteral("  key parse -")));
    EXPECT_FALSE(keyHelp.Out.contains(QStringLiteral("access show")));
    // An unknown topic, or a topic followed by another word, is a usage error with exit code 2.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("help"), QStringLiteral("frob")},
          QStringList{QStringLiteral("help"), QStringLiteral("key"), QStringLiteral("make")}})
        EXPECT_EQ(RunCli(bad).Exit, 2) << bad.join(QLatin1Char(' ')).toStdString();
}

TEST(CliKey, UsageErrors) {
    // Each case is a usage error: a missing key, a missing --host or --user, an unknown
    // subcommand, a missing file or an unknown option. All exit with 2 and print nothing on
    // standard output.
    const QStringList cases[] = {
        {QStringLiteral("key"), QStringLiteral("parse")},
        {QStringLiteral("key"), QStringLiteral("make")},  // no --host
        {QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("key"),
         QStringLiteral("make")},  // no --user
        {QStringLiteral("key"), QStringLiteral("frob")},
        {QStringLiteral("access"), QStringLiteral("show")},
        {QStringLiteral("access"), QStringLiteral("show"), QStringLiteral("f"),
         QStringLiteral("--bogus")},
    };
    for (const QStringList& args : cases) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.Exit, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
}

TEST(CliAccess, ShowsAccessAndAccountFiles) {
    QTemporaryDir dir;
    const TAccess rules = Rules();
    const TCredentials host{QStringLiteral("10.0.0.9"), 2200, QStringLiteral("dizavurez"),
                            QStringLiteral("topsecret-host-pw")};
    const QString accessFile = dir.filePath(QStringLiteral("friend.access"));
    // The access file is written in host mode, so it carries the host credentials that show prints
    // back.
    ASSERT_TRUE(rules.WriteToFile(accessFile, QStringLiteral("filepw"), true, host));
    // An account file as it lies on the host: hex text, no byte-order mark.
    const QString accountFile =
        WriteFile(dir, QStringLiteral("Zoë"),
                  rules.ToString(QStringLiteral("filepw"), false, TCredentials()).toLatin1());
    const QString pwFile = WriteFile(dir, QStringLiteral("pw"), "filepw\n");

    // The rule lines both show commands print. The default rule shows "View server: no" because
    // Rules() never sets it.
    const QString body = QStringLiteral(
        "Main permissions: CreateServers, ViewUsers\n"
        "Default rule:\n  View server: no\n  Pages: Information\n  Actions: (none)\n"
        "Server rule: lobby\n  View server: yes\n  Pages: Console, Players\n"
        "  Actions: Start, ToggleMods\n");

    const CliResult shown = RunCli({QStringLiteral("access"), QStringLiteral("show"), accessFile,
                                    QStringLiteral("--password-file"), pwFile});
    ASSERT_EQ(shown.Exit, 0) << shown.Err.toStdString();
    EXPECT_EQ(shown.Out, QStringLiteral("User ID: Zoë\nHost: 10.0.0.9\nPort: 2200\n"
                                        "Username: dizavurez\n") +
                             body);
    // The host password is never printed.
    EXPECT_FALSE(shown.Out.contains(QStringLiteral("topsecret")));

    // The password asked on standard input; --account reads without host lines.
    const CliResult account = RunCli({QStringLiteral("access"), QStringLiteral("show"),
                                      QStringLiteral("--account"), accountFile},
                                     "filepw\n");
    ASSERT_EQ(account.Exit, 0) << account.Err.toStdString();
    EXPECT_EQ(account.Out, QStringLiteral("User ID: Zoë\n") + body);
}

TEST(CliAccess, FailuresGiveOneLine) {
    QTemporaryDir dir;
    const TAccess rules = Rules();
    const QString accessFile = dir.filePath(QStringLiteral("friend.access"));
    ASSERT_TRUE(rules.WriteToFile(accessFile, QStringLiteral("filepw"), true, TCredentials()));
    const QString accountFile =
        WriteFile(dir, QStringLiteral("acct"),
                  rules.ToString(QStringLiteral("filepw"), false, TCredentials()).toLatin1());
    const QString garbage =
        WriteFile(dir, QStringLiteral("garbage.access"), "\xEF\xBB\xBFnot hex at all");
    struct Case {
        const char* Name;
        QStringList Args;
        QByteArray Input;
    };
    // Each failure exits with 1, prints nothing on standard output, and gives exactly one line on
    // standard error.
    const Case cases[] = {
        {"wrong password",
         {QStringLiteral("access"), QStringLiteral("show"), accessFile},
         "wrong\n"},
        {"account file read as an access file",
         {QStringLiteral("access"), QStringLiteral("show"), accountFile},
         "filepw\n"},
        {"malformed", {QStringLiteral("access"), QStringLiteral("show"), garbage}, "filepw\n"},
        {"missing",
         {QStringLiteral("access"), QStringLiteral("show"), dir.filePath(QStringLiteral("none"))},
         "filepw\n"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.Args, c.Input);
        EXPECT_EQ(r.Exit, 1) << c.Name;
        EXPECT_TRUE(r.Out.isEmpty()) << c.Name;
        EXPECT_TRUE(OneLine(r.Err)) << c.Name << ": " << r.Err.toStdString();
    }
}
