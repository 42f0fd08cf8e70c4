/*
 * Implements "addons", which lists one kind of add-on files of a server, and "addon", which
 * enables, disables, deletes, unzips or downloads one file, both through TAddonList in the same
 * way as the Mods & Plugins page. Both are server commands that need the Mods page right. "addons"
 * takes the kind as its second argument, while "addon" takes it from "--kind KIND", which
 * WithoutKind strips out before the positional arguments are read. ArgumentsError runs before
 * ServerID and RunOnServer, so these can index the arguments without checking again.
 */
#include <optional>

#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "files/AddonList.h"

namespace korvath::cli {

namespace {

// The option may stand anywhere among the command's arguments. ParseCommandLine passes it through
// because it follows the command word.
const QString KindOption = QStringLiteral("--kind");
const QString KindWords = QStringLiteral("plugins, mods, addons or datapacks");

// The page both commands stand for and the refusal of a user without it.
const QString PageRefusal = QStringLiteral("You have not been given permission to open this page.");

// Args without "--kind KIND", and the kind it names (plugins when none);
// nothing in Kind when the option is wrong.
QStringList WithoutKind(const QStringList& Args, std::optional<int>& Kind) {
    // Each "--kind" and the word after it are dropped; a later --kind overrides an earlier one.
    // For {"s1", "enable", "--kind", "mods", "x.jar"}, rest is {"s1", "enable", "x.jar"} and Kind
    // is the kind of "mods".
    QStringList rest;
    Kind = 0;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        if (Args[i] != KindOption) {
            rest.append(Args[i]);
            continue;
        }
        // A --kind with no following word, or an unknown word, leaves Kind empty. The index still
        // skips past it.
        Kind = i + 1 < Args.size() ? AddonKindOfWord(Args[i + 1]) : std::nullopt;
        ++i;
    }
    return rest;
}

// Lists the files of one add-on kind of a server.
class TAddonsCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        // An empty first argument is refused so that an empty server ID never reaches the server
        // selection.
        if (Args.isEmpty() || Args.size() > 2 || Args.first().isEmpty())
            return QStringLiteral("addons takes a server ID and an optional kind");
        if (Args.size() == 2 && !AddonKindOfWord(Args[1]))
            return QStringLiteral("the kind is one of ") + KindWords + QStringLiteral(": ") +
                   Args[1];
        return {};
    }
    std::optional<TPageRight> PageRight() const override {
        return TPageRight{TServPageAccess::Mods, PageRefusal};
    }
    int RunOnServer(TClientSession& Session, const QStringList& Args) override {
        TAddonList addons(Session, Prompts);
        // Dereferencing is sound because ArgumentsError has already accepted the second argument
        // as a kind.
        addons.SetSelectedTab(Args.size() == 2 ? *AddonKindOfWord(Args[1]) : 0);
        if (!addons.LoadAddonList())
            return Failure(QStringLiteral("cannot list the %1s: %2")
                               .arg(addons.GetAddonKindName(), addons.LoadError()));
        // The folder check comes after a successful load, so a failed listing reports its load
        // error first.
        if (!addons.FolderConfigured()) return Failure(addons.NotConfiguredText());
        QString out;
        // Prints one line per entry, in the order the entries come from the list, with a tab
        // between the status and the name.
        for (const TAddonEntry& entry : addons.Entries())
            out += (entry.Enabled ? QStringLiteral("enabled\t") : QStringLiteral("disabled\t")) +
                   TabField(entry.Name) + QLatin1Char('\n');
        PrintOut(out);
        return ExitOk;
    }
};

// Changes one add-on file of a server as the page's list and buttons do.
class TAddonCommand final : public TServerCommand {
protected:
    // The kind is checked first, so a bad --kind is reported even when the rest is also wrong.
    QString ArgumentsError(const QStringList& Args) const override {
        std::optional<int> kind;
        const QStringList rest = WithoutKind(Args, kind);
        if (!kind) return QStringLiteral("--kind takes one of ") + KindWords;
        static const QStringList actions{QStringLiteral("enable"), QStringLiteral("disable"),
                                         QStringLiteral("delete"), QStringLiteral("unzip")};
        // The download form takes 3 or 4 positional arguments: ID, "download", URL and an optional
        // name.
        if (rest.size() >= 2 && rest[1] == QStringLiteral("download")) {
            if (rest.size() == 3 || rest.size() == 4)
                return rest[2].isEmpty() ? QStringLiteral("the address is empty") : QString();
            return QStringLiteral("addon ID download takes an address and an optional file name");
        }
        // Any other form needs exactly ID, one of the four actions, and the name.
        if (rest.size() != 3 || !actions.contains(rest[1]))
            return QStringLiteral(
                "addon takes a server ID, one of enable, disable, delete, unzip and a file name, "
                "or download and an address");
        if (rest.first().isEmpty()) return QStringLiteral("addon takes a server ID");
        return {};
    }
    // With --kind standing before the ID, the first argument would be "--kind", so the ID is taken
    // after it is stripped.
    QString ServerID(const QStringList& Args) const override {
        std::optional<int> kind;
        return WithoutKind(Args, kind).first();
    }
    std::optional<TPageRight> PageRight() const override {
        return TPageRight{TServPageAccess::Mods, PageRefusal};
    }
    int RunOnServer(TClientSession& Session, const QStringList& Args) override {
        std::optional<int> kind;
        const QStringList rest = WithoutKind(Args, kind);
        // ArgumentsError guarantees at least three positional arguments, so rest[1] and rest[2]
        // exist.
        const QString& action = rest[1];
        TAddonList addons(Session, Prompts);
        addons.SetSelectedTab(*kind);
        const QString kindName = addons.GetAddonKindName();
        if (!addons.LoadAddonList())
            return Failure(
                QStringLiteral("cannot list the %1s: %2").arg(kindName, addons.LoadError()));
        if (!addons.FolderConfigured()) return Failure(addons.NotConfiguredText());
        // Only enable and disable are allowed while the server runs; delete, unzip and download
        // are all refused.
        const bool toggles =
            action == QStringLiteral("enable") || action == QStringLiteral("disable");
        // The page's buttons are unusable while the server runs; ticking is not.
        if (!toggles && Session.Servers.CurrentServer().Running())
            return Failure(QStringLiteral("%1 is disabled while the server runs").arg(action));
        // The count of prompts shown before the action tells below whether the action has already
        // told the user why it failed.
        const int shown = Prompts.Shown;
        bool done = false;
        if (action == QStringLiteral("download")) {
            const QString name =
                rest.size() == 4 ? rest[3] : TAddonList::ProposedAddonName(rest[2]);
            done = addons.DownloadAddonTo(rest[2], name);
        } else if (toggles) {
            const bool enable = action == QStringLiteral("enable");
            // The second argument of IndexOf selects switched-on (true) or switched-off (false)
            // entries, so enabling looks among the switched-off files.
            const int index = addons.IndexOf(rest[2], !enable);
            if (index < 0) {
                // A file that is already in the wanted state succeeds without any change.
                if (addons.IndexOf(rest[2], enable) >= 0) return ExitOk;  // already so
                return Failure(QStringLiteral("there is no %1 %2").arg(kindName, rest[2]));
            }
            // The entry is clicked the way the page list is clicked before the action, as the page
            // does.
            addons.ItemClickMenu(index);
            done = addons.ToggleAddon(index, enable);
        } else {
            // The switched-on file when the name is in both folders.
            int index = addons.IndexOf(rest[2], true);
            // Falls back to the switched-off file when no switched-on file has that name.
            if (index < 0) index = addons.IndexOf(rest[2], false);
            if (index < 0)
                return Failure(QStringLiteral("there is no %1 %2").arg(kindName, rest[2]));
            addons.ItemClickMenu(index);
            // DeleteAddon and UnzipAddon take no index, so the ItemClickMenu call just before them
            // fixes the entry they act on.
            done = action == QStringLiteral("delete") ? addons.DeleteAddon() : addons.UnzipAddon();
        }
        if (done) return ExitOk;
        // A failure that showed a prompt has already been explained, so it exits 1 without a
        // second message.
        if (Prompts.Shown > shown) return ExitFailed;
        return Failure(QStringLiteral("%1 failed").arg(action));
    }
};

// The table lists two synopsis lines for "addon" that share one factory; the command tells the two
// forms apart by its second positional argument.
const TCommandInfo Commands[] = {
    {"addons", "addons ID [KIND]",
     "list the add-on files of a server, one\n"
     "enabled|disabled<TAB>NAME line each, switched-off files\n"
     "first, in the order the Mods & Plugins page shows them;\n"
     "KIND is plugins (the default), mods, addons or datapacks",
     MakeCommand<TAddonsCommand>},
    {"addon", "addon ID enable|disable|delete|unzip NAME",
     "switch the add-on file NAME on or off (moving it between\n"
     "the kind's folder and its _disabled twin), delete it, or\n"
     "unpack the zip archive NAME where it lies; delete and\n"
     "unzip take the switched-on file when NAME is in both\n"
     "folders, and are refused while the server runs",
     MakeCommand<TAddonCommand>},
    {"addon", "addon ID download URL [NAME]",
     "fetch URL on the host into the kind's folder as NAME\n"
     "(default: what follows the address's last / or :)\n"
     "--kind KIND (after the command word) chooses the kind of\n"
     "addon: plugins (the default), mods, addons, datapacks",
     MakeCommand<TAddonCommand>},
};

}  // namespace

// Returns the three lines of the table.
std::span<const TCommandInfo> AddonCommands() {
    return Commands;
}

}  // namespace korvath::cli
