/*
 * Manages the host's user accounts. Each account is one enciphered access string in a file named
 * after the user, kept in the active or the inactive accounts folder, so enabling or disabling an
 * account moves its file between the two. Load reads both folder listings and the online log in a
 * single framed command and rebuilds FAccounts and FOnlineUsers, and most other methods work on
 * those lists by index or by name. The interactive methods ask through IPrompts and show failures
 * in message boxes, while AddAccount, SetEnabled, RemoveAccount, ReadRules and WriteRules report
 * failures through TResult instead. Each method that changes the host's accounts first checks a
 * right through Require and calls Load afterwards, so the lists follow the host even after a
 * failure.
 */
#include "access/UsersManager.h"

#include <algorithm>

#include "access/AccessChecks.h"
#include "access/OnlineList.h"
#include "access/RuleEditor.h"
#include "host/FormatText.h"
#include "host/FramedCommand.h"
#include "host/HostLock.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"

namespace korvath {

namespace {

// An account file holds one enciphered access string: a few kilobytes at
// most. Anything larger is not an account file and is not read whole.
constexpr qint64 MaxAccountFileBytes = 1 << 20;

// UserNameProblem appends this text to every problem it reports, so the message states the whole
// rule and not only the broken part.
const QString AllowedNames = QStringLiteral(
    "A user name may hold any characters except \"/\", commas and control characters, must not "
    "start with \".\", and is at most 64 bytes long (UTF-8).");

// Moves an account file (first argument) to the other folder (second), under
// the host lock so that no other client's move or write comes in between;
// refused when the other folder has an entry of that name. The moved file is
// made the account's alone, as every account file is.
const QString MoveAccountFormat = QStringLiteral(
    "set -- %S %S; if [ -e \"$2\" ] || [ -L \"$2\" ]; then "
    "echo \"$2: an account of this name exists there already\" >&2; exit 1; fi; "
    "mv -T -- \"$1\" \"$2\" && chmod 600 -- \"$2\"");

// Message box titles that ShowFailure uses, one for each kind of account operation that can fail.
const QString ReadFailedTitle = QStringLiteral("Account not read");
const QString WriteFailedTitle = QStringLiteral("Account not saved");
const QString MoveFailedTitle = QStringLiteral("Account not moved");
const QString DeleteFailedTitle = QStringLiteral("Account not deleted");
const QString AccessFileFailedTitle = QStringLiteral("Access file not saved");
const QString InvalidNameTitle = QStringLiteral("Invalid username");

// Used when a name is absent from the last Load, and also when the file is gone by the time it is
// read.
QString NoAccountText(const QString& Name) {
    return QStringLiteral("There is no account named %1.").arg(Name);
}

}  // namespace

// AddUser tells a name clash from other write failures by comparing the error text with
// UsernameExistsText, so both must keep using this exact string.
const QString TUsersManager::UsernameExistsTitle = QStringLiteral("Username exists");
const QString TUsersManager::UsernameExistsText = QStringLiteral("This username already exists.");
const QString TUsersManager::IncorrectPasswordText = QStringLiteral("The password is incorrect.");
// WriteAccountFile fills %1 with the account name when the file's bytes no longer match the bytes
// that were read.
const QString TUsersManager::ChangedSinceReadText = QStringLiteral(
    "The account file of %1 was changed by someone else since it was read; nothing was "
    "written. Open it again to see the change.");

// The checks run in a fixed order and only the first one that fails is reported: ".a/b" is
// reported only for its leading dot. The length limit counts UTF-8 bytes, so 22 characters of
// three bytes each (66 bytes) are refused even though there are far fewer than 64 characters. The
// empty string means the name is acceptable.
QString UserNameProblem(const QString& Name) {
    QString problem;
    if (Name.isEmpty())
        problem = QStringLiteral("The user name is empty.");
    else if (Name.startsWith(QLatin1Char('.')))
        problem = QStringLiteral("The user name starts with \".\".");
    else if (Name.contains(QLatin1Char('/')))
        problem = QStringLiteral("The user name holds \"/\".");
    else if (Name.contains(QLatin1Char(',')))
        problem = QStringLiteral("The user name holds a comma.");
    else if (std::any_of(Name.begin(), Name.end(),
                         [](QChar C) { return C.category() == QChar::Other_Control; }))
        problem = QStringLiteral("The user name holds a control character.");
    else if (Name.toUtf8().size() > MaxUserNameBytes)
        problem = QStringLiteral("The user name is longer than 64 bytes.");
    // An accepted name must return the empty string, because callers test the result with isEmpty.
    return problem.isEmpty() ? problem : problem + QLatin1Char(' ') + AllowedNames;
}

TUsersManager::TUsersManager(ICommandRunner& Runner, THexTransfer& Transfer, IPrompts& Prompts,
                             TAccess& UserAccess, const TCredentials& Credentials)
    : FRunner(Runner),
      FTransfer(Transfer),
      FPrompts(Prompts),
      FUserAccess(UserAccess),
      FCredentials(Credentials) {}

// The lists are cleared before anything is read, so a failed Load leaves them empty and never
// stale. All four parts go to the host in one command, and the index that Add returns picks out
// each part's result.
bool TUsersManager::Load() {
    FAccounts.clear();
    FOnlineUsers.clear();
    FLoadError.clear();
    TFramedCommand command(TFramedCommand::NewMarker());
    const qsizetype activePart =
        command.Add(TRemoteFiles::ListFilesCommand(HostPaths::AccountsActive), TOutputForm::Text);
    const qsizetype inactivePart =
        command.Add(TRemoteFiles::ListFilesCommand(HostPaths::AccountsInactive), TOutputForm::Text);
    const qsizetype onlinePart =
        command.Add(THexTransfer::ReadFileCommand(HostPaths::OnlineLog), TOutputForm::Bytes);
    const qsizetype existsPart =
        command.Add(THexTransfer::ExistsCommand(HostPaths::OnlineLog), TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(FRunner, false);

    const TResult<QStringList> active = TRemoteFiles::ListFilesResult(results.Parts[activePart]);
    const TResult<QStringList> inactive =
        TRemoteFiles::ListFilesResult(results.Parts[inactivePart]);
    const TResult<std::optional<QByteArray>> online = FTransfer.LoadOptionalFileResult(
        HostPaths::OnlineLog, results.Parts[onlinePart], results.Parts[existsPart]);
    // The first failure, checked in the order active, inactive, online, is the one kept in
    // FLoadError.
    for (const QString& error :
         {active ? QString() : active.Error(), inactive ? QString() : inactive.Error(),
          online ? QString() : online.Error()})
        if (!error.isEmpty()) {
            FLoadError = error;
            return false;
        }
    FOnlineUsers = TOnlineList::SplitEntries(QString::fromUtf8(online->value_or(QByteArray())));
    FAccounts = AccountListOf(*active, *inactive, FOnlineUsers);
    return true;
}

// A linear, case-sensitive search over the last Load; it returns -1 when no account matches.
int TUsersManager::IndexOf(const QString& Name) const {
    for (int i = 0; i < FAccounts.size(); ++i)
        if (FAccounts[i].Username == Name) return i;
    return -1;
}

void TUsersManager::Require(TGuardedAction Action) const {
    RequireMainAccess(FUserAccess, FPrompts, Action);
}

void TUsersManager::RequireOpenRight() {
    Require(TGuardedAction::OpenUsers);
}

void TUsersManager::ShowFailure(const QString& Title, const QString& Reason) {
    FPrompts.ShowMessage(Title, Reason, TMsgKind::Error);
}

// The read is capped at MaxAccountFileBytes. A failed read and an absent file give different
// messages, and the absent file yields NoAccountText.
TResult<QByteArray> TUsersManager::ReadAccountBytes(const TAccount& Account) {
    const TResult<std::optional<QByteArray>> read =
        FTransfer.LoadOptionalSmallFile(Account.GetFileName(), MaxAccountFileBytes);
    if (!read)
        return Fail(QStringLiteral("The account file of %1 could not be read: %2")
                        .arg(Account.Username, read.Error()));
    if (!read->has_value()) return Fail(NoAccountText(Account.Username));
    return **read;
}

// Read is the content the caller saw. When it is nullopt, the write goes ahead only if no file
// exists, so ChangedSinceRead then means someone created the name first and the result is
// UsernameExistsText. When Read holds bytes, a different file on the host gives
// ChangedSinceReadText and nothing is written.
TResult<> TUsersManager::WriteAccountFile(const THostPath& Path, const QString& Name,
                                          const std::optional<QByteArray>& Read,
                                          const QByteArray& Bytes) {
    const TResult<TWriteOutcome> written =
        FTransfer.WriteFileIfUnchanged(Path, Read, Bytes, TWriteMode::Private);
    if (!written)
        return Fail(QStringLiteral("The account file of %1 could not be written: %2")
                        .arg(Name, written.Error()));
    if (*written == TWriteOutcome::ChangedSinceRead)
        return Fail(Read ? ChangedSinceReadText.arg(Name) : UsernameExistsText);
    return {};
}

// Rules is taken by value, so setting UserID does not touch the caller's rules. Empty credentials
// are passed, so no connection details go into the account file.
TResult<> TUsersManager::CreateAccount(const QString& Name, const QString& Password,
                                       TAccess Rules) {
    Rules.UserID = Name;
    // Written only while no file of that name exists: another client's new
    // account of the same name is never replaced.
    return WriteAccountFile(HostPaths::AccountsActive.Child(Name), Name, std::nullopt,
                            Rules.ToString(Password, false, TCredentials()).toUtf8());
}

// The target is the folder for the opposite state, named after the user. The failure message says
// "disabled" when the account was enabled. Index is not checked here, so callers must check it
// first.
TResult<> TUsersManager::MoveAccount(int Index) {
    const TAccount& account = FAccounts[Index];
    const THostPath from = account.GetFileName();
    const THostPath to = AccountsFolder(!account.Enabled).Child(account.Username);
    const TCommandResult result = FRunner.Execute(
        HostLock::Locked(FormatS(MoveAccountFormat, {from.Text(), to.Text()})), TRunOptions{});
    if (result.Succeeded()) return {};
    return Fail(QStringLiteral("The account %1 could not be %2: %3")
                    .arg(account.Username,
                         account.Enabled ? QStringLiteral("disabled") : QStringLiteral("enabled"),
                         result.ErrorText()));
}

// Load runs even when the move failed, so the list shows where the file really is.
bool TUsersManager::ToggleAccount(int Index) {
    Require(TGuardedAction::ManageUser);
    if (Index < 0 || Index >= FAccounts.size()) return false;
    const TResult<> moved = MoveAccount(Index);
    if (!moved) ShowFailure(MoveFailedTitle, moved.Error());
    Load();
    return static_cast<bool>(moved);
}

// A cancelled or empty name ends the call silently. The duplicate check uses only the last Load; a
// clash with another client's new account is caught later by the create-only write. The password
// may be empty, since only a cancel (nullopt) stops here.
bool TUsersManager::AddUser(const TEditRules& EditRules) {
    Require(TGuardedAction::AddUser);
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("Enter username"), QStringLiteral("Please enter a username"), QString());
    if (!name || name->isEmpty()) return false;
    if (const QString problem = UserNameProblem(*name); !problem.isEmpty()) {
        FPrompts.ShowMessage(InvalidNameTitle, problem, TMsgKind::Warning);
        return false;
    }
    if (IndexOf(*name) >= 0) {
        FPrompts.ShowMessage(UsernameExistsTitle, UsernameExistsText);
        return false;
    }
    const std::optional<QString> password =
        FPrompts.InputBox(QStringLiteral("Enter password"),
                          QStringLiteral("Please enter the password"), QString(), true);
    if (!password) return false;
    TAccess rules = TRuleEditor::EmptyRules();
    TCredentials credentials = FCredentials;
    if (!EditRules(rules, credentials)) return false;
    const TResult<> created = CreateAccount(*name, *password, rules);
    if (!created) {
        // Compares the text itself to show the plain "Username exists" box instead of a write
        // failure.
        if (created.Error() == UsernameExistsText)
            FPrompts.ShowMessage(UsernameExistsTitle, UsernameExistsText);
        else
            ShowFailure(WriteFailedTitle, created.Error());
    }
    Load();
    return static_cast<bool>(created);
}

// The file is read before the password is asked, and those bytes go back to WriteAccountFile, so a
// change by someone else during editing refuses the write.
bool TUsersManager::EditAccess(int Index, const TEditRules& EditRules) {
    Require(TGuardedAction::ManageUser);
    if (Index < 0 || Index >= FAccounts.size()) return false;
    const TAccount account = FAccounts[Index];
    const TResult<QByteArray> read = ReadAccountBytes(account);
    if (!read) {
        ShowFailure(ReadFailedTitle, read.Error());
        Load();
        return false;
    }
    const QString text = QString::fromUtf8(*read);
    TAccess rules;
    QString password;
    for (;;) {
        const std::optional<QString> typed = FPrompts.InputBox(
            QStringLiteral("Enter password"),
            QStringLiteral("Enter the password to load this item"), QString(), true);
        if (!typed) return false;
        // The rules are reset on each try, so a failed decode leaves no partly filled fields
        // behind.
        rules = TAccess();
        TCredentials untouched;  // account files carry no connection details
        if (rules.FromString(text, *typed, false, untouched)) {
            password = *typed;
            break;
        }
        const TMsgResult choice = FPrompts.MessageBox(
            QStringLiteral("Incorrect Password"),
            QStringLiteral("The password was incorrect. Would you like to override the settings "
                           "with a new config?"),
            TMsgKind::Warning, TMsgButtons::YesNoCancel);
        // No asks for the password again, Yes replaces the file with empty rules under a new
        // password, and Cancel (or any other result) gives up.
        if (choice == TMsgResult::No) continue;
        if (choice != TMsgResult::Yes) return false;
        const std::optional<QString> fresh = FPrompts.InputBox(
            QStringLiteral("New password"), QStringLiteral("Enter the new password for the file."),
            QString(), true);
        if (!fresh) return false;
        rules = TRuleEditor::EmptyRules();
        password = *fresh;
        break;
    }
    TCredentials credentials = FCredentials;
    if (!EditRules(rules, credentials)) return false;
    // The name is set after the editor has run, so the editor cannot move the rules to another
    // user ID.
    rules.UserID = account.Username;
    // The account's own file: a disabled account stays disabled.
    const TResult<> written =
        WriteAccountFile(account.GetFileName(), account.Username, *read,
                         rules.ToString(password, false, TCredentials()).toUtf8());
    if (!written) ShowFailure(WriteFailedTitle, written.Error());
    Load();
    return static_cast<bool>(written);
}

// The user must confirm before anything is deleted, and the list is reloaded whether or not the
// delete worked.
bool TUsersManager::DeleteAccount(int Index) {
    Require(TGuardedAction::ManageUser);
    if (Index < 0 || Index >= FAccounts.size()) return false;
    if (!FPrompts.AskYesNo(QStringLiteral("Are you sure?"),
                           QStringLiteral("Are you sure you want to delete this account?")))
        return false;
    const TAccount account = FAccounts[Index];
    const TResult<> removed = FTransfer.Files().DeleteFile(account.GetFileName());
    if (!removed)
        ShowFailure(DeleteFailedTitle,
                    QStringLiteral("The account file of %1 could not be deleted: %2")
                        .arg(account.Username, removed.Error()));
    Load();
    return static_cast<bool>(removed);
}

// The extension test ignores case: "Keys.ACCESS" is kept as it is, and "keys" becomes
// "keys.access".
QString TUsersManager::AccessFileName(const QString& Chosen) {
    static const QString extension = QStringLiteral(".access");
    return Chosen.toLower().endsWith(extension) ? Chosen : Chosen + extension;
}

// The rules are edited first, then the file is chosen, then the password is asked; a cancel at any
// step writes nothing. The file gets the credentials as the editor left them, unlike account
// files. No Load follows, because the host's accounts do not change.
bool TUsersManager::ToFile(const TEditRules& EditRules) {
    Require(TGuardedAction::ManageUser);
    TAccess rules = TRuleEditor::EmptyRules();
    TCredentials credentials = FCredentials;
    if (!EditRules(rules, credentials)) return false;
    const std::optional<QString> chosen = FPrompts.SaveFile(
        QStringLiteral("Save Access Key"), QStringLiteral("Access Files|*.access"), QString());
    if (!chosen || chosen->isEmpty()) return false;
    const std::optional<QString> password =
        FPrompts.InputBox(QStringLiteral("Create a password"),
                          QStringLiteral("Create a password for the access key"), QString(), true);
    if (!password) return false;
    const TResult<> written =
        WriteAccessFile(AccessFileName(*chosen), *password, rules, credentials);
    if (!written) ShowFailure(AccessFileFailedTitle, written.Error());
    return static_cast<bool>(written);
}

void TUsersManager::ShowLoginKey() {
    const QString key = LoginKey();
    // The box holds the key for copying; closing it changes nothing.
    (void)FPrompts.InputBox(QStringLiteral("Access Key"),
                            QStringLiteral("Here is the login access key:"), key);
}

// The right is checked before the key is built from the signed-in credentials.
QString TUsersManager::LoginKey() {
    Require(TGuardedAction::ShowLoginKey);
    return MakeLoginKey(FCredentials);
}

// UserID is cleared, so the access file names no user; because Rules is a copy, the caller's rules
// keep their ID.
TResult<> TUsersManager::WriteAccessFile(const QString& File, const QString& Password,
                                         TAccess Rules, const TCredentials& Credentials) {
    Require(TGuardedAction::ManageUser);
    Rules.UserID.clear();
    if (!Rules.WriteToFile(File, Password, true, Credentials))
        return Fail(QStringLiteral("The access file %1 could not be written.").arg(File));
    return {};
}

// The name is checked before the host is contacted. A fresh Load then makes the duplicate check
// use the host's current listing and not an older one.
TResult<> TUsersManager::AddAccount(const QString& Name, const QString& Password,
                                    const TAccess& Rules) {
    Require(TGuardedAction::AddUser);
    if (const QString problem = UserNameProblem(Name); !problem.isEmpty()) return Fail(problem);
    if (!Load()) return Fail(FLoadError);
    if (IndexOf(Name) >= 0) return Fail(UsernameExistsText);
    TResult<> created = CreateAccount(Name, Password, Rules);
    Load();
    return created;
}

// When the account is already in the state that was asked for, this returns success without moving
// anything.
TResult<> TUsersManager::SetEnabled(const QString& Name, bool Enabled) {
    Require(TGuardedAction::ManageUser);
    if (!Load()) return Fail(FLoadError);
    const int index = IndexOf(Name);
    if (index < 0) return Fail(NoAccountText(Name));
    if (FAccounts[index].Enabled == Enabled) return {};
    TResult<> moved = MoveAccount(index);
    Load();
    return moved;
}

// The list is reloaded before a delete failure is returned, so FAccounts matches the host either
// way.
TResult<> TUsersManager::RemoveAccount(const QString& Name) {
    Require(TGuardedAction::ManageUser);
    if (!Load()) return Fail(FLoadError);
    const int index = IndexOf(Name);
    if (index < 0) return Fail(NoAccountText(Name));
    const TResult<> removed = FTransfer.Files().DeleteFile(FAccounts[index].GetFileName());
    Load();
    if (!removed)
        return Fail(QStringLiteral("The account file of %1 could not be deleted: %2")
                        .arg(Name, removed.Error()));
    return {};
}

// Decoding with a wrong password gives IncorrectPasswordText; nothing on the host changes.
TResult<TAccess> TUsersManager::ReadRules(const QString& Name, const QString& Password) {
    Require(TGuardedAction::ManageUser);
    if (!Load()) return Fail(FLoadError);
    const int index = IndexOf(Name);
    if (index < 0) return Fail(NoAccountText(Name));
    const TResult<QByteArray> read = ReadAccountBytes(FAccounts[index]);
    if (!read) return Fail(read.Error());
    TAccess rules;
    TCredentials untouched;
    if (!rules.FromString(QString::fromUtf8(*read), Password, false, untouched))
        return Fail(IncorrectPasswordText);
    return rules;
}

// The current bytes are read only to guard the write, which fails if the file changed after this
// read. UserID is forced to Name, whatever Rules held.
TResult<> TUsersManager::WriteRules(const QString& Name, const QString& Password,
                                    const TAccess& Rules) {
    Require(TGuardedAction::ManageUser);
    if (!Load()) return Fail(FLoadError);
    const int index = IndexOf(Name);
    if (index < 0) return Fail(NoAccountText(Name));
    const TAccount account = FAccounts[index];
    const TResult<QByteArray> read = ReadAccountBytes(account);
    if (!read) return Fail(read.Error());
    TAccess rules = Rules;
    rules.UserID = Name;
    TResult<> written = WriteAccountFile(account.GetFileName(), Name, *read,
                                         rules.ToString(Password, false, TCredentials()).toUtf8());
    Load();
    return written;
}

}  // namespace korvath
