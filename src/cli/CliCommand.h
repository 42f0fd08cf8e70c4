#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "access/AccessRules.h"
#include "cli/CliConnection.h"
#include "host/CommandRunner.h"

namespace korvath::cli {

// The command line: the connection options (wherever they stand), the command
// word and the arguments that follow it.
struct TCommandLine {
    TConnectOptions Options;
    QString Command;
    QStringList Args;
    bool Help = false;  // --help or -h: print the usage and stop
};

// The one option parser of the client. Options may stand before or after the
// command word; before it, an unknown "--" option is a usage error, after it
// it is an argument of the command. Returns the exit status of a usage error
// (the message already printed), or nothing when Line is filled.
std::optional<int> ParseCommandLine(const QStringList& Args, TCommandLine& Line);

// The usage error of connection options that name a host without a password
// file or the other way round; empty when they sign in with the saved files
// or with both.
QString ConnectionOptionsError(const TConnectOptions& Options);

// One command of the client.
class TCliCommand {
public:
    virtual ~TCliCommand() = default;
    // Runs with the arguments that follow the command words; returns the exit
    // status: 0 done, 1 refused or failed, 2 usage error, 3 could not sign in.
    virtual int Run(const QStringList& Args, const TConnectOptions& Options) = 0;
};

// What a command on the host works with once signed in.
struct TSignedIn {
    TCommandRunner Runner;
    // The name the sign-in goes by, and the user's rules (every right with the
    // host account's own credentials).
    QString UserID;
    TAccess UserAccess;
};

// A command that works on the host. Its frame is the same for every such
// command: check the arguments and the connection options, sign in, run the
// command guarded, disconnect in every case.
class THostCommand : public TCliCommand {
public:
    int Run(const QStringList& Args, const TConnectOptions& Options) final;

protected:
    // The usage error of Args, or empty.
    virtual QString ArgumentsError(const QStringList& Args) const = 0;
    // Local checks before signing in; an exit status stops the command.
    virtual std::optional<int> Prepare(const QStringList& Args) {
        (void)Args;
        return std::nullopt;
    }
    // The command's work on the host; returns the exit status.
    virtual int RunSignedIn(TSignedIn& Host, const QStringList& Args) = 0;
};

// Runs Work on the connection of Runner and then disconnects it, in every
// case. An abandoned command (a refusal already shown, or the runner's
// sign-off after too many failures) fails; any other exception that escapes
// Work fails with its message on standard error. Returns Work's exit status,
// or 1.
int RunAndDisconnect(TCommandRunner& Runner, const std::function<int()>& Work);

}  // namespace korvath::cli
