/*
 * Implements the "users" listing and the "user" subcommands on the host's accounts. ParseUserArgs
 * splits the arguments into words and the --rules, --account-password-file and --yes options. Each
 * subcommand states through Shape which of these it accepts, and TUserCommand checks that shape
 * and reads the rules file in Prepare before signing in. RunSignedIn then builds a users manager
 * for the session and passes it to the subcommand's RunWith. MakeUserCommand picks the subcommand
 * from the first argument.
 */
#include <QFile>
#include <algorithm>

#include "access/RuleEditor.h"
#include "access/RulesText.h"
#include "access/UsersManager.h"
#include "cli/CliOutput.h"
#include "cli/CommandTable.h"

namespace korvath::cli {

namespace {

const QString RulesOption = QStringLiteral("--rules");
const QString PasswordFileOption = QStringLiteral("--account-password-file");
const QString YesOption = QStringLiteral("--yes");

// The arguments of a user command: its words and its options.
struct TUserArgs {
    // The plain arguments in order, with the options and their values removed.
    QStringList Words;
    // Empty when --rules was not given.
    QString RulesFile;
    QString PasswordFile;
    bool Yes = false;
    // Set at the first problem; parsing stops there, and later arguments are not read.
    QString Error;  // a usage error
};

TUserArgs ParseUserArgs(const QStringList& Args) {
    TUserArgs parsed;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        if (a == RulesOption || a == PasswordFileOption) {
            // For example, "--rules" as the last argument, or followed by an empty argument, fails
            // with "--rules needs a file".
            if (i + 1 >= Args.size() || Args[i + 1].isEmpty()) {
                parsed.Error = a + QStringLiteral(" needs a file");
                return parsed;
            }
            (a == RulesOption ? parsed.RulesFile : parsed.PasswordFile) = Args[++i];
        } else if (a == YesOption) {
            parsed.Yes = true;
        } else if (a.startsWith(QStringLiteral("--"))) {
            parsed.Error = QStringLiteral("unknown option ") + a;
            return parsed;
        } else {
            parsed.Words.append(a);
        }
    }
    return parsed;
}

// One "user" subcommand (or "users"): which words and options it takes, and
// its work with the users manager of the signed-in session.
class TUserCommand : public THostCommand {
protected:
    struct TShape {
        const char* Usage;  // the synopsis, for the usage error
        int Words;          // how many words follow the subcommand
        bool Rules;         // takes --rules
        bool Password;      // takes --account-password-file
        bool Yes;           // takes --yes
    };
    virtual TShape Shape() const = 0;
    virtual int RunWith(TUsersManager& Manager, TClientSession& Session, const TUserArgs& Args) = 0;

    QString ArgumentsError(const QStringList& Args) const override {
        const TUserArgs parsed = ParseUserArgs(Args);
        const TShape shape = Shape();
        QString usage = QStringLiteral("usage: korvath-cli ") + QString::fromUtf8(shape.Usage);
        if (!parsed.Error.isEmpty()) return parsed.Error + QStringLiteral("; ") + usage;
        // The word count must match exactly, no word may be empty, and each option given must be
        // one the shape accepts; "user enable NAME --yes", for example, fails with the usage line.
        if (parsed.Words.size() != shape.Words ||
            std::any_of(parsed.Words.begin(), parsed.Words.end(),
                        [](const QString& W) { return W.isEmpty(); }) ||
            (!parsed.RulesFile.isEmpty() && !shape.Rules) ||
            (!parsed.PasswordFile.isEmpty() && !shape.Password) || (parsed.Yes && !shape.Yes))
            return usage;
        return {};
    }

    // The rules file is read before signing in: a mistake in it costs no
    // connection.
    std::optional<int> Prepare(const QStringList& Args) override {
        // The arguments are parsed again here; without --rules, FRules keeps the empty set.
        const TUserArgs parsed = ParseUserArgs(Args);
        if (parsed.RulesFile.isEmpty()) return std::nullopt;
        QFile file(parsed.RulesFile);
        if (!file.open(QIODevice::ReadOnly))
            return Failure(
                QStringLiteral("cannot read %1: %2").arg(parsed.RulesFile, file.errorString()));
        // A rules text that does not parse ends the command before any connection is made, with
        // the file name placed before the error.
        const TResult<TAccess> rules = RulesFromText(QString::fromUtf8(file.readAll()));
        if (!rules) return Failure(parsed.RulesFile + QStringLiteral(": ") + rules.Error());
        FRules = *rules;
        return std::nullopt;
    }

    // Final, so every subcommand gets a new users manager on the session's runner, transfer,
    // prompts and access details, and differs only in its RunWith.
    int RunSignedIn(TClientSession& Session, const QStringList& Args) final {
        TUsersManager manager(Session.Runner, Session.Transfer, Prompts, Session.Access.UserAccess,
                              Session.Access.Credentials);
        return RunWith(manager, Session, ParseUserArgs(Args));
    }

    // The password of --account-password-file, or asked on the terminal
    // (twice when New: a password being made); nothing, with the reason
    // said, when there is none.
    std::optional<QString> AccountPassword(const TUserArgs& Args, const QString& Whose, bool New) {
        QString password;
        // The file wins over the terminal whenever it is given, and a password from it is read
        // once even when the password is new.
        if (!Args.PasswordFile.isEmpty()) {
            QString error;
            if (!ReadFirstLine(Args.PasswordFile, password, error)) {
                // The status that Failure returns is dropped here; the caller returns ExitFailed
                // once it sees no password.
                Failure(error);
                return std::nullopt;
            }
            return password;
        }
        std::optional<QString> first = AskSecret(QStringLiteral("Password of %1: ").arg(Whose));
        if (!first) {
            Failure(QStringLiteral("no password given"));
            return std::nullopt;
        }
        if (!New) return first;
        const std::optional<QString> again = AskSecret(QStringLiteral("The same password again: "));
        // The optionals compare equal only when both hold the same text, so a missing second
        // answer also counts as different.
        if (again != first) {
            Failure(QStringLiteral("the two passwords differ; nothing was done"));
            return std::nullopt;
        }
        return first;
    }

    // The rules of --rules, or the rule editor's empty set.
    TAccess FRules = TRuleEditor::EmptyRules();
};

// Maps a core result to ExitOk, or to a failure carrying its error.
int Done(const TResult<>& Result) {
    return Result ? ExitOk : Failure(Result.Error());
}

class TUsersCommand final : public TUserCommand {
    TShape Shape() const override { return {"users", 0, false, false, false}; }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs&) override {
        // The open right is required before the accounts are loaded.
        Manager.RequireOpenRight();
        if (!Manager.Load())
            return Failure(QStringLiteral("cannot read the accounts: ") + Manager.LoadError());
        QString out;
        // Each line is NAME, a tab, enabled or disabled, a tab, online or offline; only the name
        // passes through TabField.
        for (const TAccount& account : Manager.Accounts())
            out += TabField(account.Username) + QLatin1Char('\t') +
                   (account.Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
                   QLatin1Char('\t') +
                   (account.Online ? QStringLiteral("online") : QStringLiteral("offline")) +
                   QLatin1Char('\n');
        PrintOut(out);
        return ExitOk;
    }
};

class TUserAddCommand final : public TUserCommand {
    TShape Shape() const override {
        return {"user add NAME [--rules FILE] [--account-password-file FILE]", 1, true, true,
                false};
    }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs& Args) override {
        // The right is required before the name is checked, and the name is checked before any
        // password is asked, so a bad name costs no prompt.
        Manager.Require(TGuardedAction::AddUser);
        const QString& name = Args.Words[0];
        if (const QString problem = UserNameProblem(name); !problem.isEmpty())
            return Failure(problem);
        const std::optional<QString> password =
            AccountPassword(Args, QStringLiteral("the new account %1").arg(name), true);
        // AccountPassword has already given the reason.
        if (!password) return ExitFailed;
        return Done(Manager.AddAccount(name, *password, FRules));
    }
};

class TUserDeleteCommand final : public TUserCommand {
    TShape Shape() const override { return {"user delete NAME [--yes]", 1, false, false, true}; }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs& Args) override {
        Manager.Require(TGuardedAction::ManageUser);
        // Questions are turned on for this command, and AnswerYes is taken from --yes.
        Prompts.AskQuestions = true;
        Prompts.AnswerYes = Args.Yes;
        if (!Prompts.AskYesNo(QStringLiteral("Are you sure?"),
                              QStringLiteral("Are you sure you want to delete this account?")))
            return Failure(QStringLiteral(
                "not deleted: the question was not answered yes (give --yes to answer it)"));
        // Reached only after the question was answered yes.
        return Done(Manager.RemoveAccount(Args.Words[0]));
    }
};

class TUserEnableCommand final : public TUserCommand {
public:
    explicit TUserEnableCommand(bool Enable) : FEnable(Enable) {}

private:
    TShape Shape() const override {
        // One class serves both words: FEnable picks the usage line and the state passed to
        // SetEnabled.
        return {FEnable ? "user enable NAME" : "user disable NAME", 1, false, false, false};
    }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs& Args) override {
        return Done(Manager.SetEnabled(Args.Words[0], FEnable));
    }
    bool FEnable;
};

class TUserRulesCommand final : public TUserCommand {
    TShape Shape() const override {
        return {"user rules NAME [--account-password-file FILE]", 1, false, true, false};
    }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs& Args) override {
        Manager.Require(TGuardedAction::ManageUser);
        const QString& name = Args.Words[0];
        const std::optional<QString> password =
            AccountPassword(Args, QStringLiteral("the account %1").arg(name), false);
        if (!password) return ExitFailed;
        // The rules are read with the account's own password, asked once because the account
        // already exists.
        const TResult<TAccess> rules = Manager.ReadRules(name, *password);
        if (!rules) return Failure(rules.Error());
        PrintOut(RulesToText(*rules));
        return ExitOk;
    }
};

class TUserKeyCommand final : public TUserCommand {
    TShape Shape() const override { return {"user key", 0, false, false, false}; }
    int RunWith(TUsersManager& Manager, TClientSession&, const TUserArgs&) override {
        // Takes no words and no options; prints the key followed by a line feed.
        PrintOut(Manager.LoginKey() + QLatin1Char('\n'));
        return ExitOk;
    }
};

class TUserAccessFileCommand final : public TUserCommand {
    TShape Shape() const override {
        return {"user access-file FILE [--rules FILE] [--account-password-file FILE]", 1, true,
                true, false};
    }
    int RunWith(TUsersManager& Manager, TClientSession& Session, const TUserArgs& Args) override {
        Manager.Require(TGuardedAction::ManageUser);
        // The given name may gain the .access ending; the resolved name is then used for the
        // password prompt, the write and the printed line.
        const QString file = TUsersManager::AccessFileName(Args.Words[0]);
        const std::optional<QString> password =
            AccountPassword(Args, QStringLiteral("the access file %1").arg(file), true);
        if (!password) return ExitFailed;
        const TResult<> written =
            Manager.WriteAccessFile(file, *password, FRules, Session.Access.Credentials);
        if (!written) return Failure(written.Error());
        PrintOut(file + QLatin1Char('\n'));
        return ExitOk;
    }
};

// An unknown "user" subcommand.
class TUnknownUserCommand final : public TCliCommand {
public:
    // The words of the unknown command, kept for the usage error.
    explicit TUnknownUserCommand(QString Words) : FWords(std::move(Words)) {}
    int Run(const QStringList&, const TConnectOptions&) override {
        return UsageError(QStringLiteral("unknown command ") + FWords);
    }

private:
    QString FWords;
};

std::unique_ptr<TCliCommand> MakeUserCommand(QStringList& Args) {
    // takeFirst removes the subcommand word from Args, so the subcommand sees only its own
    // arguments.
    const QString sub = Args.isEmpty() ? QString() : Args.takeFirst();
    if (sub == QStringLiteral("add")) return std::make_unique<TUserAddCommand>();
    if (sub == QStringLiteral("delete")) return std::make_unique<TUserDeleteCommand>();
    if (sub == QStringLiteral("enable")) return std::make_unique<TUserEnableCommand>(true);
    if (sub == QStringLiteral("disable")) return std::make_unique<TUserEnableCommand>(false);
    if (sub == QStringLiteral("rules")) return std::make_unique<TUserRulesCommand>();
    if (sub == QStringLiteral("key")) return std::make_unique<TUserKeyCommand>();
    if (sub == QStringLiteral("access-file")) return std::make_unique<TUserAccessFileCommand>();
    // With no subcommand, "user " trims to "user", so the error reads "unknown command user".
    return std::make_unique<TUnknownUserCommand>(QStringLiteral("user %1").arg(sub).trimmed());
}

// Several rows share the word "user" and MakeUserCommand, one row per synopsis for the help; the
// factory itself picks the subcommand.
const TCommandInfo Commands[] = {
    {"users", "users",
     "the accounts of the host, one a line:\n"
     "NAME<TAB>enabled|disabled<TAB>online|offline",
     MakeCommand<TUsersCommand>},
    {"user", "user add NAME [--rules FILE] [--account-password-file FILE]",
     "add an enabled account; its password is asked twice on\n"
     "the terminal or read from the first line of the\n"
     "--account-password-file; its rules come from the\n"
     "--rules file (the form user rules prints), else none",
     MakeUserCommand},
    {"user", "user delete NAME [--yes]",
     "delete an account, after the question on the terminal\n"
     "(--yes answers it)",
     MakeUserCommand},
    {"user", "user enable|disable NAME",
     "move an account's file to the folder of that state; its\n"
     "content and rules stay as they are",
     MakeUserCommand},
    {"user", "user rules NAME [--account-password-file FILE]",
     "print an account's rules, one right a line: perm NAME,\n"
     "default view, default page NAME, default action NAME,\n"
     "server ID, server ID view|page NAME|action NAME; the\n"
     "account's password is asked or read from the file",
     MakeUserCommand},
    {"user", "user key", "print the login key of this connection", MakeUserCommand},
    {"user", "user access-file FILE [--rules FILE] [--account-password-file FILE]",
     "write a local access file (.access appended unless\n"
     "present) that signs in with this connection's details\n"
     "and the rules of --rules (else none); its password is\n"
     "asked twice or read from the file",
     MakeUserCommand},
};

}  // namespace

std::span<const TCommandInfo> UserCommands() {
    return Commands;
}

}  // namespace korvath::cli
