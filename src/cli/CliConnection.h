#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "access/AccessRules.h"
#include "host/CommandRunner.h"
#include "host/Prompts.h"
#include "session/ClientSession.h"
#include "ssh/Result.h"

namespace korvath::cli {

struct TConnectOptions {
    QString Host;
    uint16_t Port = 22;
    // The host account; required with Host, as no account name is assumed.
    QString User;
    QString PasswordFile;
    // Host keys are checked against this file; empty means ~/.ssh/known_hosts.
    QString KnownHostsFile;
    // Accept and record a host key the file does not know yet without asking.
    // A key that differs from the recorded one is refused all the same.
    bool AcceptNewHostKey = false;
    // The folder of the saved sign-in files; empty means the user's settings
    // folder ($XDG_DATA_HOME/VelmoraSoftware/Korvath/).
    QString SettingsDir;

    // Without a host and a password file the saved sign-in files are used.
    bool UsesSavedSignIn() const { return Host.isEmpty() && PasswordFile.isEmpty(); }
};

// Prompts of a client without windows: a message box is one line on standard
// error ("korvath-cli: TITLE: TEXT"), or is kept in Messages with Buffer set;
// a question is answered No (Cancel where it offers Cancel); an input box is
// asked on the terminal (standard error and standard input; end of input
// cancels), a secret one without echo; file dialogs are cancelled.
//
// A command that asks before it acts sets AskQuestions: a question is then
// asked on the terminal ("[y/N]"), or answered Yes at once with AnswerYes (the
// command's --yes).
class TCliPrompts final : public IPrompts {
public:
    bool Buffer = false;
    QStringList Messages;
    bool AskQuestions = false;
    bool AnswerYes = false;
    // How many messages (not questions) were shown, so that a failure the
    // core already explained is not explained twice.
    int Shown = 0;

    TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                          TMsgButtons Buttons) override;
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                    const QString& Default, bool Secret = false) override;
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                          const QString& DefaultName) override;
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override;
    void SetClipboardText(const QString& Text) override;
};

// A title and a text of several lines as one line.
QString OneLine(const QString& Title, const QString& Text);

// Connects over IPv4 and authenticates Session: on success its runner holds
// the session and its command channel, and its access state the name the
// sign-in goes by, the user's rules (every right with the host account's
// own credentials) and the connection's Credentials. With a host and a password file, authenticates
// with the password read from the first line of that file; without both, signs in with the saved
// sign-in files in the order the windows use at start-up, never showing a dialog. The host key is
// checked against the known-hosts file: a key not yet recorded is asked about on the terminal (or
// accepted with AcceptNewHostKey), a changed key is refused. A failure carries a one-line reason.
TResult<> ConnectSession(const TConnectOptions& Options, TClientSession& Session);

}  // namespace korvath::cli
