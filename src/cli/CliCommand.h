#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "cli/CliConnection.h"
#include "host/CommandRunner.h"
#include "session/ClientSession.h"

namespace korvath::cli {

// The command line: the connection options (wherever they stand), the command
// word and the arguments that follow it.
struct TCommandLine {
    TConnectOptions Options;
    QString Command;
    QStringList Args;
    bool Help = false;     // --help or -h: print the usage and stop
    bool Version = false;  // --version: print the program's version and stop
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

// A command that works on the host. Its frame is the same for every such
// command: check the arguments and the connection options, sign in, wire the
// session's actions to the terminal's prompts, run the command guarded,
// disconnect in every case.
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
    virtual int RunSignedIn(TClientSession& Session, const QStringList& Args) = 0;

    // Where the command's messages and questions go.
    TCliPrompts Prompts;

private:
    // The administrator confirmation of the lifecycle's guarded actions.
    bool ConfirmAdministrator(TClientSession& Session);
};

// A command on one server of the catalogue. Its frame reads the session list
// and the catalogue in one command, selects the server of the ID as picking it
// in the server list does, checks the page right the command needs, and then
// runs RunOnServer with that server selected.
class TServerCommand : public THostCommand {
protected:
    int RunSignedIn(TClientSession& Session, const QStringList& Args) final;

    // The ID of the server among Args.
    virtual QString ServerID(const QStringList& Args) const { return Args.first(); }
    // The page the command stands for and the refusal of a user without it;
    // nothing for a command that needs no page.
    struct TPageRight {
        TServPageAccess Page;
        QString Refusal;
    };
    virtual std::optional<TPageRight> PageRight() const { return std::nullopt; }
    virtual int RunOnServer(TClientSession& Session, const QStringList& Args) = 0;
};

// Says Message on standard error and abandons the command (exit status 1).
[[noreturn]] void AbandonCommand(const QString& Message);

// Runs Work on the connection of Runner and then disconnects it, in every
// case. An abandoned command (a refusal already shown, or the runner's
// sign-off after too many failures) fails; any other exception that escapes
// Work fails with its message on standard error. Returns Work's exit status,
// or 1.
int RunAndDisconnect(TCommandRunner& Runner, const std::function<int()>& Work);

}  // namespace korvath::cli

namespace korvath::cli {

// One line of the command table: the command word, its synopsis and help as
// the usage text shows them, and what makes the command. Several lines may
// share a word (one synopsis each); the first one's Make is the command's.
struct TCommandInfo {
    const char* Word;
    const char* Synopsis;
    // Lines of at most 56 characters, separated by line feeds.
    const char* Help;
    // Makes the command; it may take a sub-word ("key make") from Args.
    std::unique_ptr<TCliCommand> (*Make)(QStringList& Args);
};

}  // namespace korvath::cli
