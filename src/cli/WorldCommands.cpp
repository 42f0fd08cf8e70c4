/*
 * Implements the world command for one server: it strips the option flags, checks the remaining
 * words, then lists world sizes or datapacks, downloads or uploads a world archive, or deletes one
 * part of the world through TWorldManager. TWorldCommand overrides hooks of TServerCommand: the
 * argument check, the server ID, the page right, and RunOnServer, which does the work with a
 * session. The same class backs all four entries of the table at the end, which WorldCommands
 * hands out.
 */
#include <cstdio>

#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "cli/CommandTable.h"
#include "files/WorldManager.h"

namespace korvath::cli {

namespace {

const QString YesOption = QStringLiteral("--yes");
const QString NoValidateOption = QStringLiteral("--no-validate");
const QString ProgressOption = QStringLiteral("--progress");
const QString PartWords = QStringLiteral(
    "everything, overworld, nether, end, playerdata, stats, advancements or datapacks");

// The page the command stands for and the refusal of a user without it.
const QString PageRefusal = QStringLiteral("You have not been given permission to open this page.");

// Removes every occurrence of the three flags wherever they stand and keeps the other words in
// order, so ["s1", "--yes", "delete", "end"] becomes ["s1", "delete", "end"]. The word positions
// used below count without flags.
QStringList WithoutOptions(const QStringList& Args) {
    QStringList rest = Args;
    for (const QString& option : {YesOption, NoValidateOption, ProgressOption})
        rest.removeAll(option);
    return rest;
}

// The sizes, the datapacks, and the page's buttons of one server's world.
class TWorldCommand final : public TServerCommand {
protected:
    // An empty string accepts the words; anything else is the message to show. After flags are
    // removed, ["s1"], ["s1", "datapacks"] and ["s1", "download", "w"] pass, while ["s1",
    // "delete", "moon"] fails unless WorldPartOfWord knows the word.
    QString ArgumentsError(const QStringList& Args) const override {
        const QStringList rest = WithoutOptions(Args);
        if (rest.isEmpty() || rest.first().isEmpty())
            return QStringLiteral("world takes a server ID");
        if (rest.size() == 1) return {};
        const QString& action = rest[1];
        if (action == QStringLiteral("datapacks") && rest.size() == 2) return {};
        if ((action == QStringLiteral("download") || action == QStringLiteral("upload")) &&
            rest.size() == 3)
            return rest[2].isEmpty() ? QStringLiteral("the file name is empty") : QString();
        if (action == QStringLiteral("delete") && rest.size() == 3)
            return WorldPartOfWord(rest[2]) >= 0 ? QString()
                                                 : QStringLiteral("the part is one of ") +
                                                       PartWords + QStringLiteral(": ") + rest[2];
        return QStringLiteral(
            "world takes a server ID, then nothing, datapacks, download FILE, upload FILE or "
            "delete PART");
    }
    // Takes the first word without checking for an empty list; ArgumentsError refuses an empty
    // one.
    QString ServerID(const QStringList& Args) const override {
        return WithoutOptions(Args).first();
    }
    std::optional<TPageRight> PageRight() const override {
        return TPageRight{TServPageAccess::World, PageRefusal};
    }
    int RunOnServer(TClientSession& Session, const QStringList& Args) override {
        const QStringList rest = WithoutOptions(Args);
        // value(1) gives an empty string when only the ID was given, and that selects the sizes
        // listing.
        const QString action = rest.value(1);
        TWorldManager world(Session, Prompts);
        // Progress goes to stderr, so stdout keeps only the listing; --progress is passed on to
        // choose how progress is displayed.
        TCliProgress progress(stderr, StderrProgressDisplay(Args.contains(ProgressOption)));
        world.Progress = &progress;
        // The count of prompts shown so far. Comparing it after the action tells whether the user
        // already saw something about the outcome.
        const int shown = Prompts.Shown;
        if (action.isEmpty() || action == QStringLiteral("datapacks")) {
            if (!world.LoadWorldInfo())
                return Failure(QStringLiteral("cannot read the world: ") + world.LoadError());
            QString out;
            if (action.isEmpty()) {
                const TWorldSizes& sizes = world.Sizes();
                // One tab-separated line: the name, the exact byte count, then TWorldManager's
                // size text, e.g. "end\t2048\t" followed by SizeLabel(2048).
                const auto line = [](const char* Name, int64_t Bytes) {
                    return QString::fromLatin1(Name) + QLatin1Char('\t') + QString::number(Bytes) +
                           QLatin1Char('\t') + TWorldManager::SizeLabel(Bytes) + QLatin1Char('\n');
                };
                out = line("world", sizes.Total) + line("overworld", sizes.Overworld) +
                      line("nether", sizes.Nether) + line("end", sizes.End);
            } else {
                for (const QString& name : world.Datapacks())
                    out += TabField(name) + QLatin1Char('\n');
            }
            PrintOut(out);
            return ExitOk;
        }
        bool done = false;
        if (action == QStringLiteral("download")) {
            QString file = rest[2];
            // Appends the extension only when it is missing: "backup" becomes "backup.zip", and
            // "a.zip" stays as it is.
            if (!file.endsWith(QStringLiteral(".zip"))) file += QStringLiteral(".zip");
            // A running server does not stop the download; only a note is written to stderr.
            if (Session.Servers.CurrentServer().Running())
                std::fprintf(stderr, "korvath-cli: %s\n",
                             TWorldManager::RunningCopyNote.toLocal8Bit().constData());
            const TResult<> fetched = world.DownloadWorldTo(file);
            if (!fetched)
                return Failure(TWorldManager::DownloadFailedText + QLatin1Char(' ') +
                               fetched.Error());
            done = true;
        } else if (action == QStringLiteral("upload")) {
            done = world.UploadWorldFrom(rest[2], !Args.contains(NoValidateOption));
        } else {
            // Delete always goes through the question, which is answered yes automatically only
            // with --yes.
            Prompts.AskQuestions = true;
            Prompts.AnswerYes = Args.contains(YesOption);
            // ArgumentsError already checked this word, so the part index is not negative here.
            world.SetSelectedPart(WorldPartOfWord(rest[2]));
            // The page judges the running state when it opens; so does this.
            world.OpenPage();
            if (!world.DeleteEnabled()) return Failure(TWorldManager::RunningRefusedText);
            done = world.DeleteWorld();
            // No new prompt means the refusal was silent, so a reason is printed here.
            if (!done && Prompts.Shown == shown)
                return Failure(
                    QStringLiteral("not deleted: the question was not answered yes, or "
                                   "the administrator was not confirmed (give --yes to "
                                   "answer the question)"));
        }
        if (done) return ExitOk;
        // Something was shown through Prompts during the action, so no second text is printed.
        if (Prompts.Shown > shown) return ExitFailed;
        return Failure(QStringLiteral("%1 failed").arg(action));
    }
};

// All four entries share the name and the factory; they differ only in usage and help text, one
// for each form of the command.
const TCommandInfo Commands[] = {
    {"world", "world ID [datapacks]",
     "the sizes of a server's world, one line each for world,\n"
     "overworld, nether and end: NAME<TAB>BYTES<TAB>TEXT, TEXT\n"
     "as the World page shows it; with datapacks, the plain\n"
     "files of world/datapacks, one a line",
     MakeCommand<TWorldCommand>},
    {"world", "world ID download FILE.zip",
     "zip world/ on the host and fetch it (.zip appended when\n"
     "missing); allowed while the server runs, with a note\n"
     "that the copy may then be inconsistent",
     MakeCommand<TWorldCommand>},
    {"world", "world ID upload FILE.zip [--no-validate]",
     "replace world/ by the archive's content: checked first\n"
     "(the world files at its root, no names outside it),\n"
     "unpacked beside the world, then swapped in; the old\n"
     "world stays on any failure; refused while the server\n"
     "runs",
     MakeCommand<TWorldCommand>},
    {"world", "world ID delete PART --yes",
     "delete part of a stopped server's world: everything,\n"
     "overworld, nether, end, playerdata, stats, advancements\n"
     "or datapacks (the World page's Deletion list); the\n"
     "administrator is confirmed first",
     MakeCommand<TWorldCommand>},
};

}  // namespace

std::span<const TCommandInfo> WorldCommands() {
    return Commands;
}

}  // namespace korvath::cli
