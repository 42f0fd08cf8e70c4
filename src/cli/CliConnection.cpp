/*
 * Connects the command-line client to a host and supplies the prompts it uses where no windows
 * exist. ConnectSession picks one of two paths from Options.UsesSavedSignIn. The password path
 * builds the SSH session itself, checks the host key, sends connect-time questions to the terminal
 * through a prompt callback, and stores the session and its exec channel in the runner. The
 * saved-files path hands the runner, transfer and access state to TSignIn with buffered prompts.
 * Both paths clear the session's prompt callback and reset the runner's error count once signed
 * in. TCliPrompts turns message boxes into standard-error lines or buffered messages, and
 * questions into terminal y/N answers.
 */
#include "cli/CliConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

#include "access/AccessState.h"
#include "access/HostKeyCheck.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "cli/CliOutput.h"
#include "host/HexTransfer.h"
#include "ssh/Exception.h"

namespace korvath::cli {

namespace {

// Asks on the terminal: the title and the prompt on standard error, the answer
// one line of standard input. Nothing when the input has ended.
std::optional<QString> AskOnTerminal(const QString& Title, const QString& Prompt) {
    QString question;
    if (!Title.isEmpty()) question += Title + QLatin1Char('\n');
    question += Prompt;
    // A trailing space is added so the typed answer does not start right against the prompt text.
    if (!question.endsWith(QLatin1Char(' '))) question += QLatin1Char(' ');
    PrintErr(question);
    std::string line;
    // At end of input a line end is written so later output starts on its own line; the empty
    // optional is what callers treat as a cancel.
    if (!std::getline(std::cin, line)) {
        PrintErr(QStringLiteral("\n"));
        return std::nullopt;
    }
    // The carriage return of a CR LF line end is dropped, so "yes\r" compares as "yes".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A typed answer ends the line on the terminal; an answer from a pipe does not.
    if (isatty(STDIN_FILENO) == 0) PrintErr(QStringLiteral("\n"));
    return QString::fromStdString(line);
}

// Only the action for a key that is not found changes; every other check state keeps the sign-in
// policy's action.
TKnownHostCheckPolicy HostKeyPolicy(const TConnectOptions& Options) {
    TKnownHostCheckPolicy policy = SignInHostKeyPolicy;
    if (Options.AcceptNewHostKey) policy[khcsNotFound] = khcaContinue;
    return policy;
}

QString KnownHostsFileOf(const TConnectOptions& Options) {
    return Options.KnownHostsFile.isEmpty() ? DefaultKnownHostsFile() : Options.KnownHostsFile;
}

// Reads the password, connects, checks the host key and authenticates. On success it fills Runner
// and, when given, UserID and Connected. On any failure it sets Error and returns false with
// Runner untouched, since the runner is assigned only after authentication succeeds.
bool ConnectWithPassword(const TConnectOptions& Options, TCommandRunner& Runner, QString& Error,
                         QString* UserID, TCredentials* Connected) {
    QString password;
    if (!ReadFirstLine(Options.PasswordFile, password, Error)) return false;
    const QString knownHosts = KnownHostsFileOf(Options);
    EnsureKnownHostsFolder(knownHosts);
    ISshSessionPtr session;
    try {
        session = CreateSshSession(Options.Host, Options.Port);
        session->SetKnownHostCheck(true, HostKeyPolicy(Options), knownHosts);
        // The session calls this only while it runs, so the plain pointer stays valid.
        ISshSession* raw = session.get();
        // A host-key question gets the key's fingerprint added before it is asked; end of input
        // answers with an empty string.
        session->SetPromptCallback(
            [raw](const QString&, const QString& Instruction, const QString& Prompt, bool) {
                return AskOnTerminal(Instruction, IsHostKeyQuestion(Prompt)
                                                      ? HostKeyQuestionWithFingerprint(*raw, Prompt)
                                                      : Prompt)
                    .value_or(QString());
            });
        session->Connect(AF_INET);
        ISshExecPtr exec = CreateSshExec(session);
        // A refused password disconnects here and returns at once, so the Disconnect after the
        // handlers is not reached on this path.
        if (!session->AuthenticatePassword(Options.User, password)) {
            session->Disconnect();
            Error = QStringLiteral("authentication as %1 on %2:%3 failed")
                        .arg(Options.User, Options.Host)
                        .arg(Options.Port);
            return false;
        }
        // Cleared once authenticated, so the lambda and its plain session pointer are not left on
        // the session the runner keeps.
        session->SetPromptCallback({});
        Runner.SshSession = session;
        Runner.SshExec = exec;
        Runner.ErrorCount = 0;
        if (UserID != nullptr)
            *UserID = QStringLiteral("administrator (%1)").arg(OperatingSystemUserName());
        // The password read from the file is kept with the host, port and user as the connection's
        // credentials.
        if (Connected != nullptr) *Connected = {Options.Host, Options.Port, Options.User, password};
        return true;
    } catch (const ESocketError& e) {
        Error = QStringLiteral("cannot connect to %1:%2: %3")
                    .arg(Options.Host)
                    .arg(Options.Port)
                    .arg(e.Message());
    } catch (const ESshError& e) {
        Error = QStringLiteral("cannot connect to %1:%2: %3")
                    .arg(Options.Host)
                    .arg(Options.Port)
                    .arg(e.Message());
    } catch (const Exception& e) {
        // The known-host check raises the base type alone: the key was refused.
        if (session) {
            const THostKeyRefusal refusal = DescribeHostKeyRefusal(
                session->LastKnownHostCheck(), Options.Host, Options.Port, knownHosts);
            Error = OneLine(refusal.Title, refusal.Text);
        } else {
            Error = e.Message();
        }
    }
    // Every handler falls through to here, so any session that was created is disconnected before
    // returning false.
    if (session) session->Disconnect();
    return false;
}

// Signs in through TSignIn with buffered prompts. On failure Error is chosen in this order: no
// saved file exists at all; otherwise the buffered messages joined with "; "; otherwise the
// sign-in's last saved-login error.
bool SignInWithSavedFiles(const TConnectOptions& Options, TClientSession& Session, QString& Error) {
    TCliPrompts prompts;
    // Buffered so that messages from saved files that failed are collected: printed as warnings on
    // success, folded into Error on failure.
    prompts.Buffer = true;
    ISignInHooks hooks;  // no windows: no dialog is ever shown
    TAccessState& access = Session.Access;
    TSignIn signIn(Session.Runner, Session.Transfer, access, prompts, hooks);
    signIn.FixedSettingsFolder = Options.SettingsDir;
    signIn.KnownHostsFile = Options.KnownHostsFile;
    signIn.HostKeyPolicy = HostKeyPolicy(Options);
    const bool ok = signIn.SignInWithSavedFiles(false);
    if (ok) {
        // The prompts answer through objects that end with this call.
        Session.Runner.SshSession->SetPromptCallback({});
        // Messages of a saved file that failed before another one worked.
        for (const QString& m : prompts.Messages)
            PrintErr(QStringLiteral("korvath-cli: ") + m + QLatin1Char('\n'));
        Session.Runner.ErrorCount = 0;
        return true;
    }
    bool anySaved = false;
    // SettingsFolder is joined to each name without a separator, so it is expected to end with
    // one.
    for (const QString& name : {LoginIniName, LoginAccessName, AccessLoginName})
        anySaved = anySaved || QFileInfo::exists(access.SettingsFolder + name);
    if (!anySaved)
        Error = QStringLiteral(
                    "no saved sign-in (%1, %2 or %3) in %4; give --host and "
                    "--password-file")
                    .arg(LoginIniName, LoginAccessName, AccessLoginName, access.SettingsFolder);
    else if (!prompts.Messages.isEmpty())
        Error = QStringLiteral("cannot sign in with %1: %2")
                    .arg(access.LoginFilePath, prompts.Messages.join(QStringLiteral("; ")));
    else
        Error = QStringLiteral("cannot sign in with ") + signIn.LastSavedLoginError;
    return false;
}

}  // namespace

// "\r\n" is replaced first so it becomes one space, not two; "a\r\nb" with title "T" gives "T: a
// b", and an empty title gives the text alone.
QString OneLine(const QString& Title, const QString& Text) {
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Title.isEmpty() ? text : Title + QStringLiteral(": ") + text;
}

// Kind is ignored. With AskQuestions, AnswerYes returns Yes without reading input; otherwise only
// "y" or "yes" (after trimming and lower-casing, so " Y " counts) gives Yes, and an empty answer
// or end of input gives No. Without AskQuestions a question is printed or buffered like a message
// and answered No for YesNo, Cancel for any other button set.
TMsgResult TCliPrompts::MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                                   TMsgButtons Buttons) {
    (void)Kind;
    const bool question = Buttons != TMsgButtons::Ok;
    if (question && AskQuestions) {
        if (AnswerYes) return TMsgResult::Yes;
        const std::optional<QString> answer =
            InputBox(Title, Text + QStringLiteral(" [y/N]"), QString());
        const QString word = answer.value_or(QString()).trimmed().toLower();
        return word == QStringLiteral("y") || word == QStringLiteral("yes") ? TMsgResult::Yes
                                                                            : TMsgResult::No;
    }
    // Questions are not counted in Shown, only plain messages.
    if (!question) ++Shown;
    const QString line = OneLine(Title, Text);
    if (Buffer)
        Messages.append(line);
    else
        PrintErr(QStringLiteral("korvath-cli: ") + line + QLatin1Char('\n'));
    if (!question) return TMsgResult::Ok;
    return Buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
}

// Default is ignored. A secret prompt prints its title on a line of its own, because AskSecret
// takes only the prompt, and then gets a trailing space like AskOnTerminal gives.
std::optional<QString> TCliPrompts::InputBox(const QString& Title, const QString& Prompt,
                                             const QString& Default, bool Secret) {
    (void)Default;
    // A password is not echoed on a terminal.
    if (Secret) {
        if (!Title.isEmpty()) PrintErr(Title + QLatin1Char('\n'));
        return AskSecret(Prompt.endsWith(QLatin1Char(' ')) ? Prompt : Prompt + QLatin1Char(' '));
    }
    return AskOnTerminal(Title, Prompt);
}

QStringList TCliPrompts::OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                                   const QString& DefaultName) {
    (void)DefaultName;
    (void)Title;
    (void)Filter;
    (void)Multiple;
    // No file can be picked without windows, so the dialog always reports a cancel.
    return {};
}

std::optional<QString> TCliPrompts::SaveFile(const QString& Title, const QString& Filter,
                                             const QString& DefaultName) {
    (void)Title;
    (void)Filter;
    (void)DefaultName;
    // Same as OpenFiles: the save dialog is always cancelled.
    return std::nullopt;
}

// The clipboard text is discarded.
void TCliPrompts::SetClipboardText(const QString& Text) {
    (void)Text;
}

TResult<> ConnectSession(const TConnectOptions& Options, TClientSession& Session) {
    QString error;
    if (Options.UsesSavedSignIn()) {
        // On this path the access state is left as TSignIn filled it.
        if (!SignInWithSavedFiles(Options, Session, error)) return Fail(error);
        return {};
    }
    // The host account's own credentials: rules disabled, every right.
    QString userID;
    if (!ConnectWithPassword(Options, Session.Runner, error, &userID, &Session.Access.Credentials))
        return Fail(error);
    // Credentials were already filled by ConnectWithPassword; whatever UserAccess held before is
    // replaced by a default TAccess that carries only the user ID.
    Session.Access.UserAccess = TAccess();
    Session.Access.UserAccess.UserID = userID;
    return {};
}

}  // namespace korvath::cli
