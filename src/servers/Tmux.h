#pragma once

#include <QString>

#include "host/CommandRunner.h"

// Every tmux command the client sends. A server's session is named exactly by
// its ID. tmux resolves "-t NAME" to a session whose name merely starts with
// NAME when no session is named NAME, so a command for a stopped server
// "lobby" would reach a running "lobby2": every target here names its session
// exactly, "-t '=ID'" for the session and "-t '=ID:'" for its current pane.
// Each word is quoted for the shell.
namespace korvath::Tmux {

// The sessions, one line each: the name, ",", the creation time in seconds
// since the epoch.
QString ListSessionsCommand();
// Starts a detached session named Name that runs ShellCommand.
QString NewSessionCommand(const QString& Name, const QString& ShellCommand);
// Exits 0 when the session named exactly ID exists.
QString HasSessionCommand(const QString& ID);
// Ends the session named exactly ID.
QString KillSessionCommand(const QString& ID);
// Prints the whole scroll-back of the pane of the session named exactly ID,
// the lines the pane wrapped at its width joined again.
QString CaptureCommand(const QString& ID);
// Types Text into the pane of the session named exactly ID, then presses
// Enter. The text arrives as typed: it is one quoted shell word, tmux takes it
// as literal characters (-l), never as key names ("Enter", "C-c"), and a
// final ";" is escaped so that tmux does not read it as the end of its
// command. Enter goes as a key of its own.
QString SendKeysCommand(const QString& ID, const QString& Text);

// Whether a failed session list means that no tmux server runs, so that no
// session exists: tmux exits 1 and says so when its socket refuses the
// connection, and names the missing socket when none was ever made. Every
// other failure (tmux missing, a folder tmux refuses, the connection) leaves
// the running states unknown.
bool NoServerRunning(const TCommandResult& ListResult);

}  // namespace korvath::Tmux
