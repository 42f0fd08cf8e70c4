#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "ssh/SshExec.h"

namespace korvath {

// How the shell that runs the commands starts; the defaults are the ones to use.
struct TShellExecOptions {
    // The command the host runs to start the shell; empty: the driver of this
    // program under bash. It gets the marker the shell must say once it is
    // ready as its one argument.
    QString StartCommand;
    // Makes the marker of each command and of each start; empty: 32 hex
    // digits of a fresh random number.
    std::function<QByteArray()> NewMarker;
};

// Runs the commands through one session channel that stays open between them,
// running a small bash driver: each command goes to it as its length and its
// text, and it runs the command in a process of its own as "bash -c" does,
// standard input from /dev/null, its outputs through pipes of the driver's into
// the channel's two streams, then, once nothing holds those pipes any more
// (the command and whatever it left in the background that kept them), says
// the exit status behind a marker the command could not know. A command costs
// one round trip instead of the three of opening, starting and closing a
// channel, and its outputs are its own as on a channel of its own.
//
// The first command starts the shell. Where the host refuses its channel or it
// cannot start, every command from then on goes on a channel of its own. A
// cancel, a failure during a command or a shell that ended closes its channel,
// and the next command starts a new one.
ISshExecPtr CreateShellExec(ISshSessionPtr Session, TShellExecOptions Options = {});

}  // namespace korvath
