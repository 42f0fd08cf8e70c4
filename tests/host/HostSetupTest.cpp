#include <gtest/gtest.h>

#include "HostTree.h"
#include "TestHost.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/FormatText.h"
#include "host/HexTransfer.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

// Every entry of the tree with its kind and mode, and every file's content hash.
QString TreeState() {
    return HostShell(
        Q("cd ~/Servers && find . -printf '%P %y %m\\n' | sort && "
          "find . -type f -exec sha256sum {} + | sort"));
}

class HostSetup : public test::FreshHostTest {
protected:
};

}  // namespace

TEST_F(HostSetup, PreparesTheTreeOnceAndKeepsWhatTheUserChanged) {
    // Modes follow the account's umask; the two scripts are executable.
    EXPECT_EQ(HostShell(Q("cd ~/Servers && find . -mindepth 1 -printf '%P %y\\n' | sort")),
              Q("Data d\n"
                "Data/Accounts d\n"
                "Data/Accounts/Active d\n"
                "Data/Accounts/Inactive d\n"
                "Data/Accounts/online.log f\n"
                "Data/Software d\n"
                "Data/Temp d\n"
                "Data/Templates d\n"
                "Data/Templates/eula.txt f\n"
                "Data/Templates/start.sh f\n"
                "Data/Templates/template.sh f\n"
                "Data/info.conf f\n"
                "Services d\n"));
    EXPECT_EQ(HostShell(Q("cd ~/Servers/Data/Templates && for f in *; do "
                          "[ -x $f ] && echo $f; done; true")),
              Q("start.sh\ntemplate.sh\n"));
    THexTransfer t(*Runner);
    // An empty catalogue: comment lines only. An empty online list.
    const QStringList catalogue = t.LoadFileText(HostPaths::CatalogueFile).split(Q("\n"));
    for (const QString& line : catalogue)
        EXPECT_TRUE(line.isEmpty() || line.startsWith(QLatin1Char('#'))) << line.toStdString();
    EXPECT_EQ(t.LoadFileText(HostPaths::OnlineLog), QString());
    EXPECT_TRUE(t.LoadFileText(HostPaths::TemplateEula).split(Q("\n")).contains(Q("eula=true")));

    // Whatever the user changed survives a second run; a removed template comes back.
    HostShell(Q(
        "cd ~/Servers && printf 'Lobby,lobby,lobby,paper.jar\\n' >> Data/info.conf && "
        "printf '# mine\\n' >> Data/Templates/template.sh && chmod 700 Data/Templates/start.sh && "
        "printf 'alice,' > Data/Accounts/online.log && mkdir lobby && rm Data/Templates/eula.txt"));
    const QString changed = TreeState();
    const QString output = HostShell(test::HostSetupScript());
    EXPECT_TRUE(output.contains(Q("created ") + Host->Home + Q("/Servers/Data/Templates/eula.txt")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(Q("PROBLEM"))) << output.toStdString();
    HostShell(Q("rm ~/Servers/Data/Templates/eula.txt"));
    EXPECT_EQ(TreeState(), changed);
}

TEST_F(HostSetup, StartScriptRunsTheServerJarWithItsMemory) {
    // A stand-in java on the PATH shows how it was called and from where.
    HostShell(
        Q("mkdir -p ~/Servers/lobby ~/Servers/work/bin && "
          "cp ~/Servers/Data/Templates/start.sh ~/Servers/lobby/ && "
          "printf '#!/bin/sh\\necho \"$PWD $*\"\\n' > ~/Servers/work/bin/java && "
          "chmod +x ~/Servers/work/bin/java"));
    EXPECT_EQ(HostShell(Q("PATH=~/Servers/work/bin:$PATH ~/Servers/lobby/start.sh")),
              Host->Home + Q("/Servers/lobby -Xms1G -Xmx2G -jar server.jar nogui\n"));
}

TEST_F(HostSetup, ServiceScriptsStartOneExactlyNamedSession) {
    THexTransfer t(*Runner);
    TRemoteFiles& f = t.Files();
    // Makes a service script as the client does: copy, read, fill, write back.
    auto makeScript = [&](const QString& ID, const QString& Folder) {
        const THostPath script = HostPaths::ServiceScript(ID);
        ASSERT_TRUE(f.CopyFile(HostPaths::TemplateScript, script));
        const std::optional<QString> text = FormatText(t.LoadFileText(script), {ID, Folder});
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(t.WriteFileText(script, *text));
    };
    struct Sessions {
        ~Sessions() {
            for (const char* id : {"kt-lobby2", "kt-lobby"})
                HostShell(Q("tmux kill-session -t '=") + Q(id) + Q("' 2>/dev/null; true"));
        }
    } cleanup;
    HostShell(Q("mkdir ~/Servers/lobby && printf 'exec sleep 600\\n' > ~/Servers/lobby/start.sh"));

    const struct {
        const char* ID;
        const char* Folder;
        bool Starts;
        const char* Message;
    } cases[] = {
        {"kt-lobby2", "lobby", true, ""},
        {"kt-lobby", "lobby", true, ""},  // not taken for the running kt-lobby2
        {"kt-lobby", "lobby", false, "a tmux session named kt-lobby is already running"},
        {"kt-gone", "gone", false, "the server folder"},
        {"kt.dot", "lobby", false, "tmux cannot name a session so"},
        // tmux would read these as the number of a session, window or pane.
        {"$0", "lobby", false, "tmux cannot name a session so"},
        {"@1", "lobby", false, "tmux cannot name a session so"},
        {"%1", "lobby", false, "tmux cannot name a session so"},
        {"kt:colon", "lobby", false, "tmux cannot name a session so"},
    };
    for (const auto& c : cases) {
        // The filled script keeps the mode of its copy: it stays executable.
        const QString mode = Q("stat -c %a ") + HostPaths::ServiceScript(Q(c.ID)).Text();
        makeScript(Q(c.ID), Q(c.Folder));
        const QString copied = HostShell(mode);
        EXPECT_TRUE(copied.startsWith(QLatin1Char('7'))) << copied.toStdString();
        makeScript(Q(c.ID), Q(c.Folder));
        EXPECT_EQ(HostShell(mode), copied);
        QString data;
        EXPECT_EQ(Runner->RunCommand(HostPaths::ServiceScript(Q(c.ID)).Text(), data, true, false),
                  c.Starts)
            << c.ID << " " << data.toStdString();
        EXPECT_TRUE(data.contains(Q(c.Message))) << data.toStdString();
    }
    EXPECT_EQ(HostShell(Q("tmux list-s -F '#{session_name}' | grep '^kt-' | sort")),
              Q("kt-lobby\nkt-lobby2\n"));
    EXPECT_EQ(HostShell(Q("tmux display -p -t '=kt-lobby:' '#{pane_current_path}'")),
              Host->Home + Q("/Servers/lobby\n"));
}

TEST_F(HostSetup, ChecksNameWhatIsWrongWithTheHost) {
    // The script runs with a home whose .bashrc prints, and a PATH without
    // tmux, curl and flock (whose package is util-linux).
    const QString script = test::HostSetupScript();
    HostShell(
        Q("d=~/Servers/work/fake && mkdir -p $d/bin && echo 'echo Welcome!' > $d/.bashrc && "
          "for p in bash sh mkdir cat chmod id getent cut env head sed xxd zip unzip; do "
          "ln -s \"$(command -v $p)\" $d/bin/$p; done"));
    const QString out = HostShell(Q("d=~/Servers/work/fake; HOME=$d PATH=$d/bin bash -c ") +
                                  TRemoteFiles::FixFileName(script) + Q("; echo \"status $?\""));
    EXPECT_TRUE(out.endsWith(Q("status 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(Q("prints text of its own"))) << out.toStdString();
    EXPECT_TRUE(out.contains(Q("| Welcome!"))) << out.toStdString();
    EXPECT_TRUE(out.contains(Q("missing programs: tmux curl flock."))) << out.toStdString();
    EXPECT_TRUE(out.contains(Q("apt-get install tmux curl util-linux\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(Q("2 problem(s) found"))) << out.toStdString();
}

TEST_F(HostSetup, KeepsTheAccountFilesReadableByTheAccountAlone) {
    const QString modes =
        Q("cd ~/Servers/Data/Accounts && find . -printf '%p %m\\n' | grep -v online.log | sort");
    // A new host: the account folders are private from the start.
    EXPECT_EQ(HostShell(modes), Q(". 700\n./Active 700\n./Inactive 700\n"));

    // A host prepared before: open folders and account files readable by
    // everyone (names with blanks and a leading dot included) become private;
    // no file's content changes, and a symbolic link is left as it is.
    HostShell(
        Q("cd ~/Servers/Data/Accounts && printf 'A1B2' > Active/alice && "
          "printf 'C3' > 'Inactive/bob smith' && printf 'D4' > Active/.dotted && "
          "ln -s alice Active/link && chmod 644 Active/alice 'Inactive/bob smith' && "
          "chmod 664 Active/.dotted && chmod 755 . Active Inactive"));
    const QString contents =
        Q("cd ~/Servers/Data/Accounts && sha256sum Active/* Active/.dotted "
          "Inactive/* online.log");
    const QString before = HostShell(contents);
    const QString output = HostShell(test::HostSetupScript());
    EXPECT_FALSE(output.contains(Q("PROBLEM"))) << output.toStdString();
    EXPECT_EQ(HostShell(modes), Q(". 700\n"
                                  "./Active 700\n"
                                  "./Active/.dotted 600\n"
                                  "./Active/alice 600\n"
                                  "./Active/link 777\n"
                                  "./Inactive 700\n"
                                  "./Inactive/bob smith 600\n"));
    EXPECT_EQ(HostShell(contents), before);
}
