#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <optional>

#include "CliProcess.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedRunner.h"
#include "TestHost.h"
#include "TestText.h"
#include "config/ServerProperties.h"
#include "servers/Catalogue.h"
#include "servers/ServerPictures.h"
#include "ssh/Exception.h"

using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

const QString CatalogueFile = Q("~/Servers/Data/info.conf");

void WriteHostFile(const QString& Path, const QByteArray& Bytes) {
    HostShell(Q("echo ") + QString::fromLatin1(Bytes.toBase64()) + Q(" | base64 -d > ") + Path);
}

QByteArray ReadHostFile(const QString& Path) {
    return QByteArray::fromBase64(HostShell(Q("base64 -w0 ") + Path).toLatin1());
}

// Name, ID, folder, software, version and running state of each entry.
QStringList Describe(const QVector<TServer>& Servers) {
    QStringList out;
    for (const TServer& s : Servers)
        out.append(QStringList{s.Name, s.UXID, s.Folder, s.Software, s.Version,
                               s.Running() ? Q("running") : Q("stopped")}
                       .join(QLatin1Char('|')));
    return out;
}

// tmux sessions on the host for the length of a test.
struct TSessions {
    QStringList Names;
    explicit TSessions(const QStringList& AName) : Names(AName) {
        for (const QString& n : Names) test::NewTmuxSession(n, Q("sleep 600"));
    }
    ~TSessions() {
        for (const QString& n : Names)
            HostShell(Q("tmux kill-session -t '=") + n + Q("' 2>/dev/null; true"));
    }
};

struct TClient {
    std::unique_ptr<TCommandRunner> Runner;
    THexTransfer Transfer;
    TServerState State;
    TCatalogue Catalogue;
    explicit TClient(const test::TTestHost& Host)
        : Runner(test::ConnectTestRunner(Host)),
          Transfer(*Runner),
          Catalogue(*Runner, Transfer, State) {}
};

// A 64 x 64 picture no built-in picture looks like.
QImage Pattern() {
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 4, (x ^ y) * 4, 255 - x));
    return image;
}

QByteArray Png(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&buffer, "PNG"));
    return bytes;
}

// Each test starts from a freshly prepared host tree.
class CatalogueHost : public test::FreshHostTest {};

}  // namespace

TEST_F(CatalogueHost, LoadSaveAndRunningState) {
    const test::TTestHost* h = Host;
    WriteHostFile(CatalogueFile,
                  "# Name,ID,Folder,Software\n\nSurvival,catsurv,cat-surv,paper_1.20.1.jar\n"
                  "# between\nCreative,catcreative,cat-creative,Fabric_Server.JAR,extra\n"
                  "Bare,catbare,cat-bare\nHalf,cathalf\n");
    const TSessions sessions({Q("catsurv"), Q("Catcreative")});

    TClient c(*h);
    c.Catalogue.LoadSessions();
    c.Catalogue.LoadServerCatalogue();
    EXPECT_EQ(c.Catalogue.LastError, QString());
    EXPECT_EQ(Describe(c.State.Servers),
              (QStringList{Q("Survival|catsurv|cat-surv|paper_1.20.1.jar|Paper 1.20.1|running"),
                           Q("Creative|catcreative|cat-creative|Fabric_Server.JAR|Fabric "
                             "Server|stopped"),
                           Q("Bare|catbare|cat-bare|||stopped")}));
    // The start date is the one tmux keeps.
    const TSession& survival = c.State.Sessions.at(c.State.Servers[0].SessionIndex);
    EXPECT_EQ(QString::number(survival.Created.toSecsSinceEpoch()) + QLatin1Char('\n'),
              HostShell(Q("tmux display-message -p -t '=catsurv:' '#{session_created}'")));

    c.State.Servers[1].Name = Q("Creative 2");
    ASSERT_TRUE(c.Catalogue.SaveServerCatalogue()) << c.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile),
              QByteArray("# Name,ID,Folder,Software\n# between\n"
                         "Survival,catsurv,cat-surv,paper_1.20.1.jar\n"
                         "Creative 2,catcreative,cat-creative,Fabric_Server.JAR\n"
                         "Bare,catbare,cat-bare,\n"));

    // What was saved reads back as the same catalogue.
    const QStringList before = Describe(c.State.Servers);
    c.Catalogue.LoadServerCatalogue();
    EXPECT_EQ(Describe(c.State.Servers), before);
}

// A user who may not view some servers changes the catalogue: the lines of
// those servers stay in the file exactly as they were.
TEST_F(CatalogueHost, RestrictedSaveKeepsHiddenLines) {
    const test::TTestHost* h = Host;
    const QByteArray hiddenA = "Secret Base,secret,secret-base,paper.jar,fifth";
    const QByteArray hiddenB = "Zw\xc3\xb6lf,zwoelf,zw,\r";
    const QByteArray hiddenC = "Only Three,three,three";
    WriteHostFile(CatalogueFile, "# top\n" + hiddenA + "\nOpen,open,open,p.jar\n" + hiddenB +
                                     "\n\n" + hiddenC + "\n");

    TClient c(*h);
    c.Catalogue.ViewAllowed = [](const QString& ID) { return ID == Q("open"); };
    c.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(c.State.Servers.size(), 4);
    const QImage lock = ServerPicture(TServerPicture::Lock, 128);
    for (int i : {0, 2, 3}) {
        const TServer& s = c.State.Servers[i];
        EXPECT_FALSE(s.Avalabile);
        EXPECT_EQ(QStringList({s.Name, s.UXID, s.Folder, s.Software, s.Version}),
                  QStringList({Q("Server access denied"), Q("unknown"), QString(), Q("unknown"),
                               Q("unknown")}));
        EXPECT_EQ(s.Image, lock);
    }

    c.State.Servers[1].Name = Q("Open Renamed");
    c.State.Servers.append(c.State.Servers[1]);
    c.State.Servers.last().UXID = Q("open2");
    c.State.Servers.last().Folder = Q("open2");
    ASSERT_TRUE(c.Catalogue.SaveServerCatalogue()) << c.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile), "# top\n" + hiddenA +
                                               "\nOpen Renamed,open,open,p.jar\n" + hiddenB + "\n" +
                                               hiddenC + "\nOpen Renamed,open2,open2,p.jar\n");
}

TEST_F(CatalogueHost, IconRoundTrip) {
    const test::TTestHost* h = Host;
    const QImage pattern = Pattern();
    // A folder name with a blank reaches the host as one word.
    HostShell(Q("mkdir ~/Servers/cat\\ icon ~/Servers/cat-none ~/Servers/cat-bad"));
    WriteHostFile(Q("~/Servers/cat\\ icon/server-icon.png"), Png(pattern));
    WriteHostFile(Q("~/Servers/cat-bad/server-icon.png"), "not a picture");
    WriteHostFile(CatalogueFile, "Icon,caticon,cat icon,x.jar\nNone,catnone,cat-none,x.jar\n");

    TClient c(*h);
    const QImage fallback = ServerPicture(TServerPicture::DefaultServer, 64);
    const struct {
        const char* Folder;
        QImage Expected;
    } cases[] = {{"cat icon", pattern}, {"cat-none", fallback}, {"cat-bad", fallback}};
    for (const auto& k : cases) {
        const QImage got = c.Catalogue.LoadServerIcon(Q(k.Folder));
        EXPECT_EQ(got.size(), QSize(64, 64)) << k.Folder;
        EXPECT_EQ(got.convertToFormat(QImage::Format_ARGB32),
                  k.Expected.convertToFormat(QImage::Format_ARGB32))
            << k.Folder;
    }

    c.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(c.State.Servers.size(), 2);
    EXPECT_EQ(c.State.Servers[0].Image.convertToFormat(QImage::Format_ARGB32), pattern);
    EXPECT_EQ(c.State.Servers[1].Image, fallback);
}

// The icons of a whole catalogue come in one command, and each is what the
// server's own read gives: a picture, none, one that is no PNG, a link to
// /dev/zero, a folder in its place, an empty file, a missing server folder.
TEST_F(CatalogueHost, IconsOfACatalogueInOneCommand) {
    const test::TTestHost* h = Host;
    const QImage pattern = Pattern();
    const QImage mirrored = pattern.mirrored(true, false);
    HostShell(
        Q("cd ~/Servers && mkdir 'cat icon' cat-none cat-bad cat-zero cat-dir "
          "cat-dir/server-icon.png cat-empty cat-two && "
          "ln -s /dev/zero cat-zero/server-icon.png && : > cat-empty/server-icon.png"));
    WriteHostFile(Q("~/Servers/cat\\ icon/server-icon.png"), Png(pattern));
    WriteHostFile(Q("~/Servers/cat-two/server-icon.png"), Png(mirrored));
    WriteHostFile(Q("~/Servers/cat-bad/server-icon.png"), "not a picture");
    WriteHostFile(CatalogueFile,
                  "Icon,caticon,cat icon,x.jar\nNone,catnone,cat-none,x.jar\n"
                  "Bad,catbad,cat-bad,x.jar\nZero,catzero,cat-zero,x.jar\n"
                  "Dir,catdir,cat-dir,x.jar\nEmpty,catempty,cat-empty,x.jar\n"
                  "Hidden,cathidden,cat-two,x.jar\nTwo,cattwo,cat-two,x.jar\n"
                  "Gone,catgone,cat-gone,x.jar\n");
    const TSessions sessions({Q("catnone")});

    TClient c(*h);
    test::ScriptedRunner counting;
    counting.Forward = c.Runner.get();
    THexTransfer transfer(counting);
    TServerState state;
    TCatalogue catalogue(counting, transfer, state);
    catalogue.ViewAllowed = [](const QString& ID) { return ID != Q("cathidden"); };
    catalogue.LoadSessions();
    catalogue.LoadServerCatalogue();
    EXPECT_EQ(catalogue.LastError, QString());
    // The session list, the catalogue, and every icon.
    EXPECT_EQ(counting.Commands.size(), 3) << counting.Commands.join(Q("\n")).toStdString();

    ASSERT_EQ(state.Servers.size(), 9);
    const QImage fallback = ServerPicture(TServerPicture::DefaultServer, 64);
    const QImage lock = ServerPicture(TServerPicture::Lock, 128);
    const QImage expected[] = {pattern,  fallback, fallback, fallback, fallback,
                               fallback, lock,     mirrored, fallback};
    for (qsizetype i = 0; i < state.Servers.size(); ++i) {
        const TServer& s = state.Servers[i];
        EXPECT_EQ(s.Image.convertToFormat(QImage::Format_ARGB32),
                  expected[i].convertToFormat(QImage::Format_ARGB32))
            << i;
        // The same as the single read of the server's icon.
        if (s.Avalabile) {
            EXPECT_EQ(s.Image.convertToFormat(QImage::Format_ARGB32),
                      c.Catalogue.LoadServerIcon(s.Folder).convertToFormat(QImage::Format_ARGB32))
                << i;
        }
    }
    EXPECT_TRUE(state.Servers[1].Running());
    EXPECT_FALSE(state.Servers[0].Running());
}

// A host without a catalogue yet loads as empty and gets one on the first save.
TEST_F(CatalogueHost, MissingCatalogueIsCreated) {
    const test::TTestHost* h = Host;
    HostShell(Q("rm ") + CatalogueFile);
    TClient c(*h);
    c.Catalogue.LoadServerCatalogue();
    EXPECT_TRUE(c.State.Servers.isEmpty());
    EXPECT_EQ(c.Catalogue.LastError, QString());
    TServer s;
    s.Name = Q("First");
    s.UXID = Q("first");
    s.Folder = Q("first");
    c.State.Servers.append(s);
    ASSERT_TRUE(c.Catalogue.SaveServerCatalogue()) << c.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile), QByteArray("First,first,first,\n"));
}

// Another administrator changes the catalogue between this client's load and
// its save: the save refuses, keeps the other change and reloads, and a save
// after that reload goes through.
TEST_F(CatalogueHost, SaveAfterAChangeOnTheHostReloadsInstead) {
    const test::TTestHost* h = Host;
    const QByteArray mine = "# servers\nLobby,lobby,lobby,paper.jar\n";
    struct Case {
        const char* Name;
        std::optional<QByteArray> Loaded;   // the file at the load; none: no file
        std::optional<QByteArray> Changed;  // the file the other administrator leaves
        QStringList Reloaded;               // the IDs after the refused save
    };
    const Case cases[] = {
        {"a server added", mine, mine + "Other,other,other,paper.jar\n", {Q("lobby"), Q("other")}},
        {"only a comment added", mine, "# note\n" + mine, {Q("lobby")}},
        {"a server removed", mine + "Other,other,other,paper.jar\n", mine, {Q("lobby")}},
        {"the file removed", mine, std::nullopt, {}},
        {"the file made", std::nullopt, "Other,other,other,paper.jar\n", {Q("other")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetHostTree();
        if (c.Loaded)
            WriteHostFile(CatalogueFile, *c.Loaded);
        else
            HostShell(Q("rm -f ") + CatalogueFile);
        TClient client(*h);
        client.Catalogue.LoadIcons = false;
        client.Catalogue.LoadServerCatalogue();
        ASSERT_EQ(client.Catalogue.LastError, QString());
        if (c.Changed)
            WriteHostFile(CatalogueFile, *c.Changed);
        else
            HostShell(Q("rm -f ") + CatalogueFile);

        TServer mineToo;
        mineToo.Name = Q("Mine");
        mineToo.UXID = Q("mine");
        mineToo.Folder = Q("mine");
        client.State.Servers.append(mineToo);
        EXPECT_FALSE(client.Catalogue.SaveServerCatalogue());
        EXPECT_EQ(client.Catalogue.LastError,
                  Q("The server catalogue ~/Servers/Data/info.conf was changed on the host since "
                    "it was loaded, perhaps by another administrator. Nothing was saved: the "
                    "catalogue has been reloaded with that change, so make yours again."));
        if (c.Changed)
            EXPECT_EQ(ReadHostFile(CatalogueFile), *c.Changed);
        else
            EXPECT_EQ(HostShell(Q("[ -e ") + CatalogueFile + Q(" ] && echo there || echo gone")),
                      Q("gone\n"));
        QStringList ids;
        for (const TServer& s : client.State.Servers) ids.append(s.UXID);
        EXPECT_EQ(ids, c.Reloaded);

        // The reloaded catalogue is what the host holds now: the change goes in.
        client.State.Servers.append(mineToo);
        ASSERT_TRUE(client.Catalogue.SaveServerCatalogue())
            << client.Catalogue.LastError.toStdString();
        EXPECT_EQ(ReadHostFile(CatalogueFile),
                  c.Changed.value_or(QByteArray()) + "Mine,mine,mine,\n");
        // And what it wrote is what it saves against next time.
        ASSERT_TRUE(client.Catalogue.SaveServerCatalogue())
            << client.Catalogue.LastError.toStdString();
    }
}

// A change that lands after the save's own check and before its write (held
// back here by the host's lock until the save waits for it) is found by the
// write itself: nothing is written over it, and the catalogue is reloaded.
TEST_F(CatalogueHost, ChangeBetweenTheCheckAndTheWriteIsNotWrittenOver) {
    WriteHostFile(CatalogueFile, "Lobby,lobby,lobby,paper.jar\n");
    TClient client(*Host);
    client.Catalogue.LoadIcons = false;
    client.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(client.Catalogue.LastError, QString());
    // The other administrator holds the lock until this client waits for it,
    // then adds a server and lets go.
    test::ChangeWhenTheClientWaitsForTheLock(Q("printf 'Other,other,other,paper.jar\\n' >> ") +
                                             CatalogueFile);
    TServer mine;
    mine.Name = Q("Mine");
    mine.UXID = Q("mine");
    mine.Folder = Q("mine");
    client.State.Servers.append(mine);
    EXPECT_FALSE(client.Catalogue.SaveServerCatalogue());
    EXPECT_TRUE(client.Catalogue.LastError.contains(Q("was changed on the host since")))
        << client.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile),
              QByteArray("Lobby,lobby,lobby,paper.jar\nOther,other,other,paper.jar\n"));
    ASSERT_EQ(client.State.Servers.size(), 2);
    EXPECT_EQ(client.State.Servers[1].UXID, Q("other"));
}

// A line that is not UTF-8 would not come back as the same bytes: the save is
// refused naming that line, and the file keeps every byte. A catalogue whose
// lines are all UTF-8 saves as before, after the line is corrected.
TEST_F(CatalogueHost, LineNotUtf8IsNamedAndNeverWrittenOver) {
    const QByteArray original(
        "# servers\nLobby,lobby,lobby,paper.jar\nCaf\351,cafe,cafe,paper.jar\n");
    WriteHostFile(CatalogueFile, original);
    TClient client(*Host);
    client.Catalogue.LoadIcons = false;
    client.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(client.Catalogue.LastError, QString());
    ASSERT_EQ(client.State.Servers.size(), 2);
    client.State.Servers[0].Name = Q("Lobby 2");
    EXPECT_FALSE(client.Catalogue.SaveServerCatalogue());
    EXPECT_TRUE(client.Catalogue.LastError.contains(Q("line 3 of the server catalogue")))
        << client.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile), original);

    WriteHostFile(CatalogueFile, "Lobby,lobby,lobby,paper.jar\nCaf\303\251,cafe,cafe,paper.jar\n");
    client.Catalogue.LoadServerCatalogue();
    client.State.Servers[0].Name = Q("Lobby 2");
    ASSERT_TRUE(client.Catalogue.SaveServerCatalogue()) << client.Catalogue.LastError.toStdString();
    EXPECT_EQ(ReadHostFile(CatalogueFile),
              QByteArray("Lobby 2,lobby,lobby,paper.jar\nCaf\303\251,cafe,cafe,paper.jar\n"));
}

TEST_F(CatalogueHost, CliServers) {
    const test::TTestHost* h = Host;
    WriteHostFile(CatalogueFile,
                  "# c\nSurvival,catsurv,cat-surv,paper_1.20.1.jar\nBare,catbare,cat-bare\n"
                  "Tab\tName,cattab,cat-tab,a.jar\n");
    const TSessions sessions({Q("catsurv")});
    QTemporaryDir local;
    const test::TCliResult r = test::RunCli(
        test::CliConnection(*h, local.filePath(Q("known_hosts"))) + QStringList{Q("servers")});
    EXPECT_EQ(r.Err, QString());
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, Q("catsurv\tSurvival\tcat-surv\tpaper_1.20.1.jar\trunning\n"
                       "catbare\tBare\tcat-bare\t\tstopped\n"
                       "cattab\tTab\\tName\tcat-tab\ta.jar\tstopped\n"));
}

// With no tmux server every server is stopped; a session list that cannot be
// read is a failure (exit 1, the reason on standard error), never "stopped".
TEST_F(CatalogueHost, CliServersTellsNoTmuxServerFromAFailure) {
    const test::TTestHost* h = Host;
    WriteHostFile(CatalogueFile, "Survival,catsurv,cat-surv,paper.jar\n");
    const QString socketFolder = Q("/tmp/tmux-$(id -u)");
    // The account's tmux socket folder made unsafe: tmux refuses to run at all.
    struct TUnsafeFolder {
        QString Folder;
        ~TUnsafeFolder() {
            if (!Folder.isEmpty()) HostShell(Q("chmod 700 ") + Folder);
        }
    };
    const struct {
        const char* Name;
        QString Setup;
        int Code;
        const char* Out;
        const char* Err;
    } cases[] = {
        {"no server", Q("tmux kill-server 2>/dev/null; true"), 0,
         "catsurv\tSurvival\tcat-surv\tpaper.jar\tstopped\n", ""},
        {"no socket", Q("tmux kill-server 2>/dev/null; rm -f ") + socketFolder + Q("/default"), 0,
         "catsurv\tSurvival\tcat-surv\tpaper.jar\tstopped\n", ""},
        {"unsafe socket folder", Q("mkdir -p ") + socketFolder + Q(" && chmod 777 ") + socketFolder,
         1, "", "has unsafe permissions"},
    };
    QTemporaryDir local;
    const QStringList conn = test::CliConnection(*h, local.filePath(Q("known_hosts")));
    for (const auto& c : cases) {
        TUnsafeFolder restore;
        if (c.Code != 0) restore.Folder = socketFolder;
        HostShell(c.Setup);
        const test::TCliResult r = test::RunCli(conn + QStringList{Q("servers")});
        EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err.toStdString();
        EXPECT_EQ(r.Out, Q(c.Out)) << c.Name;
        if (c.Code == 0) {
            EXPECT_EQ(r.Err, QString()) << c.Name;
        } else {
            EXPECT_TRUE(r.Err.startsWith(Q("korvath-cli: ")))
                << c.Name << ": " << r.Err.toStdString();
            EXPECT_TRUE(r.Err.contains(Q(c.Err))) << c.Name << ": " << r.Err.toStdString();
            EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << c.Name << ": " << r.Err.toStdString();
        }
    }
    // tmux works again once its folder is safe.
    EXPECT_FALSE(HostShell(Q("tmux list-s 2>&1; true")).contains(Q("unsafe")));
}

// Catalogue fields reach commands as literal names: a folder with shell syntax
// runs nothing, and one with a blank is read.
TEST_F(CatalogueHost, CatalogueFoldersNeverRunAndAreRead) {
    const test::TTestHost* h = Host;
    HostShell(
        Q("rm -f ~/PWNED && mkdir ~/Servers/My\\ World ~/Servers/cat-plain && "
          "printf 'motd=Hi there\\n' > ~/Servers/My\\ World/server.properties && "
          "printf 'motd=Plain\\n' > ~/Servers/cat-plain/server.properties"));
    WriteHostFile(CatalogueFile,
                  "Evil,evil,x;touch ~/PWNED;#,a.jar\nWorld,world,My World,x.jar\n"
                  "Plain,plain,cat-plain,x.jar\n");
    TClient c(*h);
    c.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(c.State.Servers.size(), 3);
    TServerProperties properties(c.Transfer, c.State);
    const char* motds[] = {"Not Found", "Hi there", "Plain"};
    for (int i = 0; i < 3; ++i) {
        c.State.SelectedServer = i;
        properties.LoadServerProperties();
        EXPECT_EQ(properties.GetServerProperty(Q("motd")), Q(motds[i])) << i;
    }
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c PWNED || true")), Q("0\n"));
}

// What a server folder holds under the icon's and the properties' names is
// read only when it is a regular file of a sensible size.
TEST_F(CatalogueHost, IconsAndPropertiesAreReadBounded) {
    const test::TTestHost* h = Host;
    const QImage pattern = Pattern();
    const QImage fallback = ServerPicture(TServerPicture::DefaultServer, 64);
    const struct {
        const char* Name;
        const char* Make;  // run in the folder; the icon and properties are good before
        bool Read;
    } cases[] = {
        {"regular files", ":", true},
        {"links to regular files",
         "mv server-icon.png i && mv server.properties p && ln -s i server-icon.png && "
         "ln -s p server.properties",
         true},
        {"links to /dev/zero",
         "ln -sf /dev/zero server-icon.png && ln -sf /dev/zero server.properties", false},
        {"named pipes",
         "rm server-icon.png server.properties && mkfifo server-icon.png "
         "server.properties",
         false},
        {"more than a megabyte",
         "head -c 1100000 /dev/zero >> server-icon.png && "
         "yes '#padding' | head -c 1100000 >> server.properties",
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        HostShell(Q("rm -rf ~/Servers/cat-b && mkdir ~/Servers/cat-b"));
        WriteHostFile(Q("~/Servers/cat-b/server-icon.png"), Png(pattern));
        WriteHostFile(Q("~/Servers/cat-b/server.properties"), "motd=Bounded\n");
        HostShell(Q("cd ~/Servers/cat-b && ") + Q(k.Make));
        WriteHostFile(CatalogueFile, "B,catb,cat-b,x.jar\n");
        TClient c(*h);
        c.Catalogue.LoadServerCatalogue();
        ASSERT_EQ(c.State.Servers.size(), 1);
        EXPECT_EQ(c.State.Servers[0].Image.convertToFormat(QImage::Format_ARGB32),
                  (k.Read ? pattern : fallback).convertToFormat(QImage::Format_ARGB32));
        c.State.SelectedServer = 0;
        TServerProperties properties(c.Transfer, c.State);
        properties.LoadServerProperties();
        EXPECT_EQ(properties.GetServerProperty(Q("motd")),
                  k.Read ? Q("Bounded") : PropertyNotFound);
    }
}

// The server list in one command gives on the host what the session list, the
// catalogue and the icons read one after the other give, failures included.
TEST_F(CatalogueHost, ServerListInOneCommandAsBefore) {
    const test::TTestHost* h = Host;
    const QImage pattern = Pattern();
    HostShell(
        Q("cd ~/Servers && mkdir 'cat icon' cat-none cat-bad cat-two $'caf\\xe9' "
          "$'caf\\xef\\xbf\\xbd'"));
    WriteHostFile(Q("~/Servers/cat\\ icon/server-icon.png"), Png(pattern));
    WriteHostFile(Q("~/Servers/cat-two/server-icon.png"), Png(pattern.mirrored(true, false)));
    WriteHostFile(Q("~/Servers/cat-bad/server-icon.png"), "not a picture");
    // The folder named in bytes that are not UTF-8 has an icon; the one its
    // name reads as on the client has another.
    WriteHostFile(Q("~/Servers/$'caf\\xe9'/server-icon.png"), Png(pattern.mirrored(false, true)));
    WriteHostFile(Q("~/Servers/$'caf\\xef\\xbf\\xbd'/server-icon.png"),
                  Png(pattern.mirrored(true, true)));
    const QByteArray usual =
        "# Name,ID,Folder,Software\nIcon,caticon,cat icon,x.jar\n"
        "None,catnone,cat-none,paper_1.20.1.jar\nBad,catbad,cat-bad\n"
        "Hidden,cathidden,cat-two,x.jar\nTwo,cattwo,cat-two,x.jar\n"
        "Gone,catgone,cat-gone,x.jar\nHalf,cathalf\n\n";
    const QString socketFolder = Q("/tmp/tmux-$(id -u)");
    const struct {
        const char* Name;
        QByteArray Catalogue;  // empty: no catalogue
        QString Setup;
        QString Undo;
        int Commands;       // of the one-command load
        int Running;        // servers shown running
        const char* Error;  // in the session list's error, or else in LastError
    } cases[] = {
        {"sessions, icons, a hidden server", usual, Q(":"), Q(":"), 1, 2, ""},
        {"no tmux server", usual, Q("tmux kill-server 2>/dev/null; true"), Q(":"), 1, 0, ""},
        {"tmux refuses to run", usual,
         Q("mkdir -p ") + socketFolder + Q(" && chmod 777 ") + socketFolder,
         Q("chmod 700 ") + socketFolder, 1, 0, "has unsafe permissions"},
        {"catalogue unreadable", usual, Q("chmod 000 ") + CatalogueFile,
         Q("chmod 644 ") + CatalogueFile, 1, 0, "Permission denied"},
        {"no catalogue", QByteArray(), Q(":"), Q(":"), 1, 0, ""},
        {"line feeds after carriage returns, no last line feed",
         "Icon,caticon,cat icon\r\nTwo,cattwo,cat-two,x.jar\r\nNone,catnone,cat-none", Q(":"),
         Q(":"), 1, 2, ""},
        {"a folder name that is not UTF-8",
         "Icon,caticon,cat icon,x.jar\nCafe,catcafe,caf\xe9,x.jar\nTwo,cattwo,cat-two,x.jar\n",
         Q(":"), Q(":"), 2, 1, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const TSessions sessions({Q("catnone"), Q("cattwo")});
        if (k.Catalogue.isEmpty())
            HostShell(Q("rm -f ") + CatalogueFile);
        else
            WriteHostFile(CatalogueFile, k.Catalogue);
        HostShell(k.Setup);
        struct TUndo {
            QString Text;
            ~TUndo() { HostShell(Text); }
        } undo{k.Undo};
        const auto view = [](const QString& ID) { return ID != Q("cathidden"); };

        TClient before(*h);
        before.Catalogue.ViewAllowed = view;
        QString beforeError;
        try {
            before.Catalogue.LoadSessions();
        } catch (const Exception& e) {
            beforeError = e.Message();
        }
        before.Catalogue.LoadServerCatalogue();

        TClient after(*h);
        test::ScriptedRunner counting;
        counting.Forward = after.Runner.get();
        THexTransfer transfer(counting);
        TCatalogue catalogue(counting, transfer, after.State);
        catalogue.ViewAllowed = view;
        QString afterError;
        catalogue.LoadServerList([&afterError](const Exception& e) { afterError = e.Message(); });
        EXPECT_EQ(counting.Commands.size(), k.Commands)
            << counting.Commands.join(Q("\n")).toStdString();

        EXPECT_EQ(afterError, beforeError);
        // The catalogue alone is read through a stream, in the one command as
        // a hexadecimal dump: a read that fails names the tool that failed.
        EXPECT_EQ(catalogue.LastError.isEmpty(), before.Catalogue.LastError.isEmpty());
        if (!catalogue.LastError.isEmpty()) {
            EXPECT_EQ(catalogue.LastError.section(QLatin1Char(':'), 0, 0),
                      before.Catalogue.LastError.section(QLatin1Char(':'), 0, 0));
        }
        const QString error = afterError.isEmpty() ? catalogue.LastError : afterError;
        if (*k.Error == 0)
            EXPECT_EQ(error, QString());
        else
            EXPECT_TRUE(error.contains(Q(k.Error))) << error.toStdString();
        int running = 0;
        for (const TServer& s : after.State.Servers) running += s.Running() ? 1 : 0;
        EXPECT_EQ(running, k.Running);
        EXPECT_EQ(Describe(after.State.Servers), Describe(before.State.Servers));
        ASSERT_EQ(after.State.Servers.size(), before.State.Servers.size());
        for (qsizetype i = 0; i < after.State.Servers.size(); ++i)
            EXPECT_EQ(after.State.Servers[i].Image.convertToFormat(QImage::Format_ARGB32),
                      before.State.Servers[i].Image.convertToFormat(QImage::Format_ARGB32))
                << i;
        ASSERT_EQ(after.State.Sessions.size(), before.State.Sessions.size());
        for (qsizetype i = 0; i < after.State.Sessions.size(); ++i)
            EXPECT_EQ(after.State.Sessions[i].ID, before.State.Sessions[i].ID);
    }
    // The icons compared above are the servers' own.
    WriteHostFile(CatalogueFile, usual);
    TClient c(*h);
    c.Catalogue.LoadServerList(nullptr);
    ASSERT_EQ(c.State.Servers.size(), 6);
    EXPECT_EQ(c.State.Servers[0].Image.convertToFormat(QImage::Format_ARGB32),
              pattern.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(c.State.Servers[4].Image.convertToFormat(QImage::Format_ARGB32),
              pattern.mirrored(true, false).convertToFormat(QImage::Format_ARGB32));
}

// The background pass's command reads the selected server's properties along
// with the session list; they read as the properties read gives them.
TEST_F(CatalogueHost, PropertiesAlongWithTheSessionList) {
    const test::TTestHost* h = Host;
    HostShell(
        Q("mkdir ~/Servers/My\\ World ~/Servers/cat-plain ~/Servers/cat-none && "
          "printf 'motd=Hi there\\npvp=false\\n' > ~/Servers/My\\ World/server.properties && "
          "printf '#c\\nmotd=Plain\\n' > ~/Servers/cat-plain/server.properties"));
    WriteHostFile(CatalogueFile,
                  "World,world,My World,x.jar\nPlain,plain,cat-plain,x.jar\n"
                  "None,none,cat-none,x.jar\n");
    const TSessions sessions({Q("plain")});
    TClient c(*h);
    c.Catalogue.LoadServerCatalogue();
    ASSERT_EQ(c.State.Servers.size(), 3);
    test::ScriptedRunner counting;
    counting.Forward = c.Runner.get();
    THexTransfer transfer(counting);
    TCatalogue catalogue(counting, transfer, c.State);
    const char* motds[] = {"Hi there", "Plain", "Not Found"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        c.State.SelectedServer = i;
        TServerProperties alone(c.Transfer, c.State);
        alone.LoadServerProperties();

        counting.Commands.clear();
        TServerProperties along(transfer, c.State);
        QVector<TCommandResult> results;
        catalogue.LoadSessions({along.ReadCommand()}, results);
        ASSERT_EQ(results.size(), 1);
        along.LoadServerProperties(results[0]);
        EXPECT_EQ(counting.Commands.size(), 1);
        EXPECT_EQ(along.ServerProperties, alone.ServerProperties);
        EXPECT_EQ(along.GetServerProperty(Q("motd")), Q(motds[i]));
        EXPECT_EQ(transfer.LastError, c.Transfer.LastError);
        ASSERT_EQ(c.State.Sessions.size(), 1);
        EXPECT_EQ(c.State.Sessions[0].ID, Q("plain"));
    }
}
