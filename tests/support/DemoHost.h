#pragma once

#include <QString>

namespace korvath::test {

// The software store entry of the stand-in game server.
inline const QString StandinEntry = QStringLiteral("korvath-standin-1.20.4");

// Installs the stand-in game server into the test host's software store.
void InstallStandin();

// Lays out the demo servers of scripts/run on the test host (after
// ResetHostTree and InstallStandin): "Survival World" (ID survival, running),
// "Creative Build" (creative, stopped, started once before) and "Lobby"
// (lobby, stopped, never started, with its own icon).
void MakeDemoServers();

// Stops every tmux session of the test account.
void StopAllServers();

}  // namespace korvath::test
