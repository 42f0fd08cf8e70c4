/*
 * Runs korvath-cli's world command against the demo servers of the test host. For each run it
 * checks the exit code, the standard output and the standard error, then inspects the files left
 * on the host and in a local temporary folder. The first test builds a small world on the stopped
 * server with shell commands and takes its expected size table from du on the host. It then runs a
 * table of steps in order, each step starting from the state the steps before it left. The second
 * test logs in through an account and, for each case, rewrites that account's rules before
 * expecting the matching access error.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliProcess.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"
#include "ZipMaker.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "files/WorldManager.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

// korvath-cli world on the demo servers of the test host: "lobby" is stopped,
// "survival" runs.

namespace {

// Adds nothing of its own; Host and the demo servers come from DemoServersTest.
class CliWorld : public test::DemoServersTest {};

}  // namespace

TEST_F(CliWorld, SizesTransfersAndDeletion) {
    QTemporaryDir local;
    // The known_hosts path points into the temporary folder, so the recorded host key goes away
    // with it.
    const QStringList conn = test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    // Gives lobby a level.dat, a 4000-byte overworld region, a 2000-byte region under DIM-1 and an
    // empty datapack, and removes world_nether and world_the_end, so the end part is expected to
    // report 0.
    HostShell(
        Q("cd ~/Servers/lobby && rm -rf world world_nether world_the_end && mkdir -p "
          "world/region world/DIM-1/region world/datapacks && printf level > world/level.dat && "
          "head -c 4000 /dev/zero > world/region/r.0.0.mca && head -c 2000 /dev/zero > "
          "world/DIM-1/region/r && touch world/datapacks/p.zip"));
    // du -sb counts apparent bytes, including the folders themselves. The expected sizes therefore
    // come from the host rather than from the 4000 and 2000 bytes written.
    const auto du = [](const char* Path) {
        return HostShell(Q("du -sb ~/Servers/lobby/%1 | cut -f1").arg(Q(Path)))
            .trimmed()
            .toLongLong();
    };
    const int64_t whole = du("world"), nether = du("world/DIM-1");
    // One line of the size table: the name, the byte count and SizeLabel of that count, separated
    // by tabs and ending in a newline.
    const auto line = [](const char* Name, int64_t Bytes) {
        return Q(Name) + Q("\t") + QString::number(Bytes) + Q("\t") +
               TWorldManager::SizeLabel(Bytes) + Q("\n");
    };
    // The overworld is expected as the whole world minus DIM-1. For example, whole 10000 and
    // nether 3000 give overworld 7000.
    const QString sizes = line("world", whole) + line("overworld", whole - nether) +
                          line("nether", nether) + line("end", 0);
    const QString valid = local.filePath(Q("valid.zip"));
    const QString nested = local.filePath(Q("nested.zip"));
    // The valid archive keeps level.dat at its root. The nested one wraps everything in a world/
    // folder, which the steps expect validation to refuse unless --no-validate is given.
    ASSERT_TRUE(test::MakeZip(valid, {{"level.dat", "new"}, {"region/r.0.0.mca", "r"}}));
    ASSERT_TRUE(test::MakeZip(nested, {{"world/level.dat", "n"}, {"world/region/r", "r"}}));
    // A refused upload is expected with this command prefix, while the refused delete on survival
    // is checked only for the bare text.
    const QString running = Q("korvath-cli: Upload World: ") + TWorldManager::RunningRefusedText;

    // Out must match exactly; Err must be contained in standard error, and an empty Err means
    // standard error must be empty.
    const struct {
        QStringList Args;
        int Code;
        QString Out;
        QString Err;
    } steps[] = {
        {{Q("world"), Q("lobby")}, 0, sizes, QString()},
        {{Q("world"), Q("lobby"), Q("datapacks")}, 0, Q("p.zip\n"), QString()},
        {{Q("world"), Q("lobby"), Q("download"), local.filePath(Q("got"))},
         0,
         QString(),
         QString()},
        {{Q("world"), Q("lobby"), Q("upload"), nested}, 1, QString(), Q("Validation Failed!")},
        {{Q("world"), Q("lobby"), Q("upload"), valid}, 0, QString(), QString()},
        {{Q("world"), Q("survival"), Q("upload"), valid}, 1, QString(), running},
        {{Q("world"), Q("lobby"), Q("delete"), Q("everything")}, 1, QString(), Q("not deleted")},
        {{Q("world"), Q("lobby"), Q("delete"), Q("everything"), Q("--yes")},
         0,
         QString(),
         QString()},
        {{Q("world"), Q("survival"), Q("delete"), Q("end"), Q("--yes")},
         1,
         QString(),
         TWorldManager::RunningRefusedText},
        {{Q("world"), Q("survival"), Q("download"), local.filePath(Q("live.zip"))},
         0,
         QString(),
         TWorldManager::RunningCopyNote},
        {{Q("world"), Q("lobby"), Q("upload"), nested, Q("--no-validate")},
         0,
         QString(),
         QString()},
        {{Q("world"), Q("lobby"), Q("delete"), Q("moon"), Q("--yes")},
         2,
         QString(),
         Q("the part is one of")},
        {{Q("world"), Q("lobby"), Q("upload")}, 2, QString(), Q("world takes a server ID")},
    };
    // Order matters. The valid upload replaces lobby's world, "everything" then removes it, and
    // the unvalidated nested upload comes later, so its layout is what the final listing shows.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Args.join(Q(" ")).toStdString());
        const test::TCliResult r = test::RunCli(conn + s.Args);
        // On a wrong exit code, standard error is printed to show why.
        EXPECT_EQ(r.Code, s.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Out, s.Out);
        if (s.Err.isEmpty())
            EXPECT_EQ(r.Err, QString());
        else
            EXPECT_TRUE(r.Err.contains(s.Err)) << r.Err.toStdString();
    }
    // The download held the first world's files; the replaced world the
    // archive's; "everything" took it; the unvalidated nested archive stands.
    const TResult<QStringList> got = ReadZipNames(local.filePath(Q("got.zip")));
    // The download step was given "got", yet the archive is read from got.zip.
    ASSERT_TRUE(got.Ok()) << got.Error().toStdString();
    // Entries are expected relative to the world folder, so level.dat sits at the root and the
    // nether file appears as DIM-1/region/r.
    EXPECT_TRUE(got->contains(Q("level.dat")) && got->contains(Q("DIM-1/region/r")));
    EXPECT_TRUE(QFile::exists(local.filePath(Q("live.zip"))));
    // The nested archive uploaded without validation is expected to keep its world/ wrapper inside
    // lobby's world folder. grep counts entries starting with ".world" and must find 0; "|| true"
    // keeps grep's status 1 on no match from failing the shell.
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && find world -type f | LC_ALL=C sort && ls -A | "
                          "grep -c '^\\.world' || true")),
              Q("world/world/level.dat\nworld/world/region/r\n0\n"));

    // --help needs no connection arguments; each synopsis line must appear in its output.
    const test::TCliResult help = test::RunCli({Q("--help")});
    for (const char* synopsis :
         {"world ID [datapacks]", "world ID download FILE.zip",
          "world ID upload FILE.zip [--no-validate]", "world ID delete PART --yes"})
        EXPECT_TRUE(help.Out.contains(Q(synopsis))) << synopsis;
}

// The page right and the rights of the actions, of an account's own rules.
TEST_F(CliWorld, CommandLineFollowsTheAccountsRules) {
    QTemporaryDir local;
    // The CLI is later pointed at this folder with --settings-dir, so it reads the login file
    // written here.
    const QString folder = SettingsFolder(local.path());
    const TCredentials creds{Host->Host, Host->Port, Host->User, Host->Password};
    TIniFile ini(folder + AccessLoginName);
    // The entry holds a key made from the host's credentials, together with the account name and
    // password that the CLI logs in with.
    ini.WriteString(LoginSection, Q("Hash"), MakeLoginKey(creds));
    ini.WriteString(LoginSection, Q("Username"), Q("erin"));
    ini.WriteString(LoginSection, Q("Password"), Q("e-pw"));
    ASSERT_TRUE(ini.Save());
    // There is no CliConnection here: only --accept-new-host-key and the settings folder, so the
    // run logs in as erin.
    const QStringList conn{Q("--known-hosts"), local.filePath(Q("known_hosts")),
                           Q("--accept-new-host-key"), Q("--settings-dir"), folder};
    const QString archive = local.filePath(Q("valid.zip"));
    ASSERT_TRUE(test::MakeZip(archive, {{"level.dat", "new"}, {"region/r", "r"}}));
    // lobby gets an existing world, so an upload has world data to delete first.
    HostShell(Q("mkdir -p ~/Servers/lobby/world && printf old > ~/Servers/lobby/world/level.dat"));
    // A snapshot of lobby's tree, compared at the end to show that no refused case changed
    // anything.
    const QString before = HostShell(Q("cd ~/Servers/lobby && find . | sort"));

    using SA = TServAccess;
    // Each case withholds exactly one right. For example, "upload over a world without delete"
    // holds UploadWorld but lacks WorldDelete and expects the delete message.
    const struct {
        const char* Name;
        TServPageAccessSet Pages;
        TServAccessSet Held;
        QStringList Args;
        const char* Err;
    } cases[] = {
        {"sizes without the page",
         {TServPageAccess::Information},
         {SA::WorldDelete, SA::DownloadWorld, SA::UploadWorld},
         {Q("world"), Q("lobby")},
         "You have not been given permission to open this page."},
        {"download",
         {TServPageAccess::World},
         {SA::WorldDelete, SA::UploadWorld},
         {Q("world"), Q("lobby"), Q("download"), local.filePath(Q("w.zip"))},
         "You are not allowed to download the world files."},
        {"upload",
         {TServPageAccess::World},
         {SA::WorldDelete, SA::DownloadWorld},
         {Q("world"), Q("lobby"), Q("upload"), archive},
         "You are not allowed to upload a new world."},
        {"upload over a world without delete",
         {TServPageAccess::World},
         {SA::UploadWorld, SA::DownloadWorld},
         {Q("world"), Q("lobby"), Q("upload"), archive},
         "You are not allowed to delete world data."},
        {"delete",
         {TServPageAccess::World},
         {SA::UploadWorld, SA::DownloadWorld},
         {Q("world"), Q("lobby"), Q("delete"), Q("nether"), Q("--yes")},
         "You are not allowed to delete world data."},
    };
    // Each case writes the account's rules afresh before running, so no case inherits another's
    // rights.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerAccess lobby;
        lobby.ServerID = Q("lobby");
        lobby.ViewServer = true;
        lobby.PagesAccess = c.Pages;
        lobby.SettingsAccess = c.Held;
        test::WriteHostAccount(Q("erin"), Q("e-pw"), lobby);
        const test::TCliResult r = test::RunCli(conn + c.Args);
        EXPECT_EQ(r.Code, 1);
        // Compared exactly, including the prefix and the trailing newline.
        EXPECT_EQ(r.Err, Q("korvath-cli: Access error: ") + Q(c.Err) + Q("\n"));
    }
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && find . | sort")), before);
    // A refused download leaves no local archive.
    EXPECT_FALSE(QFile::exists(local.filePath(Q("w.zip"))));
}
