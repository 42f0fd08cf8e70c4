#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "host/CommandRunner.h"
#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "ssh/Result.h"

namespace korvath {

// Why Name cannot be a user name, or an empty text when it can. User names
// become file names in the account folders and entries of the comma-separated
// online list: an empty name, "/", a leading ".", control characters, a comma
// and names over 64 bytes (UTF-8) are refused, with a sentence that says what
// is allowed.
QString UserNameProblem(const QString& Name);
// The longest user name, in UTF-8 bytes.
constexpr qsizetype MaxUserNameBytes = 64;

// Shows the rule editor over Rules and Credentials (the connection details an
// access file in host mode carries; "Load from" replaces them); true when it
// was closed with "Done!", the edited rules then being in Rules.
using TEditRules = std::function<bool(TAccess& Rules, TCredentials& Credentials)>;

// The users manager's work without widgets: the account list with the online
// marks, and the actions of its buttons with their rights, questions and
// messages. Every action that changes the host reads the list again
// afterwards, also when it failed; a failure is shown with the host's reason.
//
// Account files hold a user's enciphered rules: they are written readable
// only by the host account (0600) and atomically (a temporary file beside the
// target renamed over it), and a write never goes over a file changed by
// another client since it was read.
class TUsersManager final {
public:
    // UserAccess is the signed-in user's rules (the rights checks);
    // Credentials the connection's details, which "To file..." writes into an
    // access file. All must outlive the manager.
    TUsersManager(ICommandRunner& Runner, THexTransfer& Transfer, IPrompts& Prompts,
                  TAccess& UserAccess, const TCredentials& Credentials);

    // Reads both account folders and the online list with one framed
    // command. False with LoadError saying why when the host could not be
    // asked (the list is then empty).
    bool Load();
    const QVector<TAccount>& Accounts() const { return FAccounts; }
    const QStringList& OnlineUsers() const { return FOnlineUsers; }
    const QString& LoadError() const { return FLoadError; }
    // Index in Accounts of the account named exactly Name, enabled or not;
    // -1 when there is none.
    int IndexOf(const QString& Name) const;

    // The sidebar's users button: ViewUsers, refused with AccessError.
    void RequireOpenRight();
    // Refuses Action (one of the manager's) through AccessError with its
    // sentence unless the user holds its right. Every action below runs it
    // first; the command line runs it itself before it asks for anything.
    void Require(TGuardedAction Action) const;

    // Moves the account's file to the other folder (enabling or disabling it),
    // then Load. ManageUsers first.
    bool ToggleAccount(int Index);
    // "Add new user": the name (refused when taken in either folder, or when
    // UserNameProblem objects), the password, the rule editor, then the new
    // account's file, written only if no file of that name appeared meanwhile.
    bool AddUser(const TEditRules& EditRules);
    // "Edit Access": the password (with the override question on a wrong one),
    // the rule editor, then the account's own file, written only if it is
    // still what was read.
    bool EditAccess(int Index, const TEditRules& EditRules);
    // "Delete": "Are you sure?", then the account's file removed.
    bool DeleteAccount(int Index);
    // "To file...": the rule editor, the save dialog (".access" appended unless
    // present in any case), the password, then the local access file in host
    // mode with the editor's connection details and an empty user ID.
    bool ToFile(const TEditRules& EditRules);
    // The login-key button: the "Access Key" box holding MakeLoginKey.
    void ShowLoginKey();

    // The steps the command line uses, without questions; each checks the
    // same right as its button and gives the host's reason on failure. Those
    // that name an account read the list first (Load) and read it again
    // after a change.
    TResult<> AddAccount(const QString& Name, const QString& Password, const TAccess& Rules);
    TResult<> SetEnabled(const QString& Name, bool Enabled);
    TResult<> RemoveAccount(const QString& Name);
    // The account's rules read with Password; a failure says whether the
    // password was wrong or the file could not be read.
    TResult<TAccess> ReadRules(const QString& Name, const QString& Password);
    // Replaces the rules of an existing account (enabled or not), keeping its
    // folder; written only over the file that was read.
    TResult<> WriteRules(const QString& Name, const QString& Password, const TAccess& Rules);
    // The local access file File in host mode with Rules, Credentials and an
    // empty user ID, enciphered with Password (ManageUsers first). File is
    // taken as given: AccessFileName makes the name "To file..." uses.
    TResult<> WriteAccessFile(const QString& File, const QString& Password, TAccess Rules,
                              const TCredentials& Credentials);
    // The login key of the connection (the login-key button's right first).
    QString LoginKey();

    // The name "To file..." writes for the name chosen in the save dialog:
    // ".access" appended unless it ends so in any letter case.
    static QString AccessFileName(const QString& Chosen);

    // The texts of the manager that the rights table and the dialogs do not
    // hold, for the windows and the command line to show alike.
    static const QString UsernameExistsTitle;
    static const QString UsernameExistsText;
    static const QString IncorrectPasswordText;  // a password that does not open the file
    static const QString ChangedSinceReadText;   // %1: the user name

private:
    // The account file's bytes, as the conditional write compares them.
    TResult<QByteArray> ReadAccountBytes(const TAccount& Account);
    // Writes Bytes as the account file Path only when it still holds Read
    // (missing when nothing): ChangedSinceRead is a failure that says so.
    TResult<> WriteAccountFile(const THostPath& Path, const QString& Name,
                               const std::optional<QByteArray>& Read, const QByteArray& Bytes);
    // The new account's file, without the right check.
    TResult<> CreateAccount(const QString& Name, const QString& Password, TAccess Rules);
    // Moves the account at Index to the other folder, without the right check.
    TResult<> MoveAccount(int Index);
    // Shows a failed step's reason in an error box under Title.
    void ShowFailure(const QString& Title, const QString& Reason);

    ICommandRunner& FRunner;
    THexTransfer& FTransfer;
    IPrompts& FPrompts;
    TAccess& FUserAccess;
    const TCredentials& FCredentials;
    QVector<TAccount> FAccounts;
    QStringList FOnlineUsers;
    QString FLoadError;
};

}  // namespace korvath
