#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "access/AccessRules.h"
#include "host/CommandRunner.h"
#include "host/Prompts.h"

namespace korvath::cli {

struct TConnectOptions {
    QString Host;
    uint16_t Port = 22;
    QString User = QStringLiteral("dizavurez");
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
// a question is answered No; an input box is asked on the terminal (standard
// error and standard input; end of input cancels); file dialogs are cancelled.
class TCliPrompts final : public IPrompts {
public:
    bool Buffer = false;
    QStringList Messages;

    TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                          TMsgButtons Buttons) override;
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                    const QString& Default, bool Secret = false) override;
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple) override;
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override;
    void SetClipboardText(const QString& Text) override;
};

// A title and a text of several lines as one line.
QString OneLine(const QString& Title, const QString& Text);

// Connects over IPv4 and authenticates; on success Runner holds the session
// and its command channel and UserID (when given) the name the sign-in goes
// by. With a host and a password file, authenticates with the password read
// from the first line of that file; without both, signs in with the saved
// sign-in files in the order the windows use at start-up, never showing a
// dialog. The host key is checked against the known-hosts file: a key not yet
// recorded is asked about on the terminal (or accepted with AcceptNewHostKey),
// a changed key is refused. On failure returns false and a one-line reason in
// Error. UserAccess (when given) receives the signed-in user's rules.
bool ConnectRunner(const TConnectOptions& Options, TCommandRunner& Runner, QString& Error,
                   QString* UserID = nullptr, TAccess* UserAccess = nullptr);

}  // namespace korvath::cli
