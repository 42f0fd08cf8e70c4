/*
 * Parses the client's command line, checks the connection options, and runs the shared frame of
 * host and server commands. THostCommand::Run checks the arguments and options, runs Prepare,
 * connects a TClientSession, wires its actions to the terminal prompts, and passes RunSignedIn to
 * RunAndDisconnect. TServerCommand narrows RunSignedIn to one selected server after a page-right
 * check. RunAndDisconnect turns abandonment and exceptions into exit statuses and always closes
 * the SSH session.
 */
#include "cli/CliCommand.h"

#include <exception>

#include "access/AccessChecks.h"
#include "cli/CliOutput.h"
#include "host/SilentAbort.h"
#include "ssh/Exception.h"

namespace korvath::cli {

std::optional<int> ParseCommandLine(const QStringList& Args, TCommandLine& Line) {
    // Line is reset first, so nothing from an earlier parse survives.
    Line = TCommandLine();
    TConnectOptions& options = Line.Options;
    QStringList rest;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        // Help wins wherever it stands, even after the command word, but an option error found
        // before it is returned first: "--port x --help" is a usage error.
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            Line.Help = true;
            return std::nullopt;
        }
        // --version counts only before the command word; after it, it goes to the command as an
        // argument.
        if (a == QStringLiteral("--version") && rest.isEmpty()) {
            Line.Version = true;
            return std::nullopt;
        }
        // The lambda consumes the next argument by advancing i, so the value is never parsed as an
        // option of its own.
        auto value = [&](QString& Target) {
            if (i + 1 >= Args.size()) return false;
            Target = Args[++i];
            return true;
        };
        if (a == QStringLiteral("--host")) {
            if (!value(options.Host)) return UsageError(QStringLiteral("--host needs a value"));
        } else if (a == QStringLiteral("--user")) {
            if (!value(options.User)) return UsageError(QStringLiteral("--user needs a value"));
        } else if (a == QStringLiteral("--password-file")) {
            if (!value(options.PasswordFile))
                return UsageError(QStringLiteral("--password-file needs a value"));
        } else if (a == QStringLiteral("--known-hosts")) {
            if (!value(options.KnownHostsFile))
                return UsageError(QStringLiteral("--known-hosts needs a value"));
        } else if (a == QStringLiteral("--settings-dir")) {
            if (!value(options.SettingsDir))
                return UsageError(QStringLiteral("--settings-dir needs a value"));
        } else if (a == QStringLiteral("--accept-new-host-key")) {
            options.AcceptNewHostKey = true;
        } else if (a == QStringLiteral("--port")) {
            QString text;
            bool ok = false;
            // A missing value leaves ok false. "abc" also fails, and so do 0 and 70000, which fall
            // outside the range.
            const uint port = value(text) ? text.toUInt(&ok) : 0;
            if (!ok || port == 0 || port > 65535)
                return UsageError(QStringLiteral("--port needs a number from 1 to 65535"));
            options.Port = static_cast<uint16_t>(port);
        } else if (a.startsWith(QStringLiteral("--")) && rest.isEmpty()) {
            return UsageError(QStringLiteral("unknown option ") + a);
        } else {
            rest.append(a);
        }
    }
    // No account name is assumed for a host named here; without one, the saved
    // sign-in supplies the account with the host.
    if (!options.Host.isEmpty() && options.User.isEmpty())
        return UsageError(QStringLiteral("--user is required with --host"));
    // The first remaining word is the command, and everything after it, in order, is its
    // arguments.
    if (rest.isEmpty()) return UsageError(QStringLiteral("no command given"));
    Line.Command = rest.takeFirst();
    Line.Args = rest;
    return std::nullopt;
}

QString ConnectionOptionsError(const TConnectOptions& Options) {
    // With the saved sign-in, neither the host nor the password file is needed; otherwise both are
    // needed, and the host is checked first.
    if (Options.UsesSavedSignIn()) return {};
    if (Options.Host.isEmpty()) return QStringLiteral("--host is required");
    if (Options.PasswordFile.isEmpty()) return QStringLiteral("--password-file is required");
    return {};
}

int THostCommand::Run(const QStringList& Args, const TConnectOptions& Options) {
    // All local checks (arguments, then connection options, then Prepare) come before connecting,
    // so a usage error never opens a connection.
    if (const QString error = ArgumentsError(Args); !error.isEmpty()) return UsageError(error);
    if (const QString error = ConnectionOptionsError(Options); !error.isEmpty())
        return UsageError(error);
    if (const std::optional<int> stop = Prepare(Args)) return *stop;

    TClientSession session;
    if (const TResult<> connected = ConnectSession(Options, session); !connected) {
        PrintErr(QStringLiteral("korvath-cli: ") + connected.Error() + QLatin1Char('\n'));
        // A failed sign-in exits with ExitConnect, which is 3 by TCliCommand's exit codes, after
        // the connection error on standard error.
        return ExitConnect;
    }
    // The catalogue's entries need no pictures on a terminal: one command less
    // per server.
    session.Catalogue.LoadIcons = false;
    // The lambda captures session by reference; it is used only within this call, while session is
    // alive.
    session.WireActions(Prompts, [this, &session] { return ConfirmAdministrator(session); });
    return RunAndDisconnect(session.Runner, [&] { return RunSignedIn(session, Args); });
}

bool THostCommand::ConfirmAdministrator(TClientSession& Session) {
    // The host account's own sign-in has just proved the host password; an
    // account signed in with its own rules cannot be confirmed without the
    // windows' Security Login.
    const TAccess& rules = Session.Access.UserAccess;
    // Only an account that already has rules enabled gets the sign-in message; an account whose
    // rules are not enabled is confirmed at once.
    if (!rules.AllowAdmin())
        AccessError(Prompts,
                    QStringLiteral("You are not authorized to access administrator tasks."));
    if (!rules.Enabled) return true;
    Prompts.ShowMessage(QStringLiteral("Administrator confirmation"),
                        QStringLiteral("This action needs the host account: sign in with "
                                       "--host and --password-file."),
                        TMsgKind::Error);
    return false;
}

int TServerCommand::RunSignedIn(TClientSession& Session, const QStringList& Args) {
    // The server list must be loaded before the ID can be selected, and selecting comes before the
    // page-right check, which uses Session.Servers.
    if (const TResult<> loaded = Session.LoadServers(); !loaded) return Failure(loaded.Error());
    if (const TResult<> selected = Session.SelectServerID(ServerID(Args)); !selected)
        return Failure(selected.Error());
    if (const std::optional<TPageRight> right = PageRight())
        if (!HasPageAccess(Session.Access.UserAccess, Session.Servers, right->Page))
            AccessError(Prompts, right->Refusal);
    // The server chosen by ServerID stays selected while RunOnServer runs.
    return RunOnServer(Session, Args);
}

void AbandonCommand(const QString& Message) {
    // The message goes to standard error before SilentAbort, so the abandoned run in
    // RunAndDisconnect has already explained itself.
    Failure(Message);
    SilentAbort();
}

int RunAndDisconnect(TCommandRunner& Runner, const std::function<int()>& Work) {
    // The status starts as failed, so every path that does not set it from Work ends with exit 1.
    int status = ExitFailed;
    try {
        // An abandoned command has said why already (a refusal on standard
        // error), or the runner signed off: it failed.
        if (!RunGuarded([&] { status = Work(); })) status = ExitFailed;
    } catch (const Exception& e) {
        status = Failure(e.Message());
    } catch (const std::exception& e) {
        status = Failure(QStringLiteral("unexpected error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        status = Failure(QStringLiteral("unexpected error"));
    }
    // Disconnect runs after every outcome, success or caught failure, and only when a session
    // exists; a failed Disconnect does not change the status.
    if (Runner.SshSession) {
        try {
            Runner.SshSession->Disconnect();
        } catch (...) {
            // Closing a connection that already failed has nothing left to report.
        }
    }
    return status;
}

}  // namespace korvath::cli
