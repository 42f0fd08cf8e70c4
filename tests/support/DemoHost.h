#pragma once

#include <QString>

#include "HostTree.h"

namespace korvath {
class THexTransfer;
}

namespace korvath::test {

// The software store entry of the stand-in game server.
inline const QString StandinEntry = QStringLiteral("korvath-standin-1.20.4");

// The folder of the stand-in's sources.
extern const QString StandinDir;

// The self-contained installer that install-standin.sh --bundle prints: run
// on the host, it puts the stand-in into the software store. Throws when the
// script fails.
QString StandinBundle();

// Installs the stand-in game server into the test host's software store.
void InstallStandin();

// Makes a server folder as the client does on the host: the templates'
// eula.txt and start.sh, then the stand-in's store entry copied over them,
// and the service script filled from the template with ID and Folder. False,
// with the test failed, when the script could not be made.
bool MakeStandinServer(THexTransfer& Transfer, const QString& ID, const QString& Folder);

// Lays out the demo servers of scripts/run on the test host (after
// ResetHostTree and InstallStandin): "Survival World" (ID survival, running),
// "Creative Build" (creative, stopped, started once before) and "Lobby"
// (lobby, stopped, never started, with its own icon).
void MakeDemoServers();

// Stops every tmux session of the test account.
void StopAllServers();

// Starts the detached tmux session Name running the shell command Command.
// When the last session ended just before, tmux's server may still be going
// away and refuse the new session ("server exited unexpectedly"); that is
// tried again, any other refusal fails.
void NewTmuxSession(const QString& Name, const QString& Command);

// A test on the demo servers of a freshly prepared test host (see
// MakeDemoServers), every server stopped again afterwards.
class DemoServersTest : public FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        InstallStandin();
        MakeDemoServers();
    }
    void TearDown() override {
        if (Host != nullptr) StopAllServers();
    }
};

}  // namespace korvath::test
