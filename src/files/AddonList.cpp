/*
 * Models the add-on page: each of the first four tabs names a folder below the server's folder,
 * and switched-off files lie in a "_disabled" folder beside it. LoadAddonList lists both folders
 * with one framed host command and merges the two outputs into FEntries. ToggleAddon moves a file
 * between the two folders with a shell mv, while download, delete and unzip go through
 * TRemoteFiles. Each of these actions calls RequireRight with its guarded action before touching
 * the host, and afterwards reads the list again, which also clears the selection.
 */
#include "files/AddonList.h"

#include <algorithm>
#include <array>

#include "access/AccessChecks.h"
#include "host/FormatText.h"
#include "host/FramedCommand.h"
#include "host/RemoteFiles.h"
#include "session/ClientSession.h"

namespace korvath {

namespace {

// The index of a row is its kind. The fifth row has an empty name and folder, which is why the
// methods below check FTab against AddonKindCount before using Name or Folder.
constexpr std::array<TAddonKindInfo, 5> Tabs{{
    {"     Plugins     ", "plugin", "plugins"},
    {"     Mods     ", "mod", "mods"},
    {"     Addons     ", "addon", "addons"},
    {"     Datapacks     ", "datapack", "world/datapacks"},
    {"     Files     ", "", ""},
}};

const QString DisabledSuffix = QStringLiteral("_disabled");

// The plain files of a folder (links to plain files too), names starting with
// "." left out, each name followed by "/", which no name holds. A missing
// kind's folder exits with MissingStatus; a missing "_disabled" folder lists
// nothing.
constexpr int MissingStatus = 3;
// A name is printed followed by "/", which a file name cannot hold, so the output splits cleanly
// even when names hold blanks or line breaks. -xtype f also admits links to plain files. Exit
// status 3 separates a missing folder from a failed listing.
const QString ListKindFormat = QStringLiteral(
    "if [ -d %S ]; then find %S/ -mindepth 1 -maxdepth 1 -xtype f ! -name '.*' -printf '%%f/'; "
    "else exit 3; fi");
// With no else branch, a missing "_disabled" folder exits 0 and prints nothing.
const QString ListDisabledFormat = QStringLiteral(
    "if [ -d %S ]; then find %S/ -mindepth 1 -maxdepth 1 -xtype f ! -name '.*' -printf '%%f/'; "
    "fi");
// Moves a file into a folder (made first when MakeFolder), never over a file or
// into a folder of the same name that is there already: mv -n then keeps the
// source, which the test after it reports.
const QString MoveFormat = QStringLiteral(
    "mv -n -T %S %S && if [ -e %S ] || [ -L %S ]; then echo 'the destination folder already "
    "holds an entry of that name' >&2; exit 1; fi");
// Joined with && so that the move runs only after the folder exists.
const QString MakeFolderFormat = QStringLiteral("mkdir -p %S && ");

QStringList ListedNames(const QString& Output) {
    // SkipEmptyParts drops the empty piece after the final "/", and an empty output gives no
    // names.
    QStringList names = Output.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The order ls gives in the C locale: by the bytes of the names.
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.toUtf8() < B.toUtf8(); });
    return names;
}

}  // namespace

std::span<const TAddonKindInfo> AddonTabs() {
    return Tabs;
}

std::optional<int> AddonKindOfWord(const QString& Word) {
    for (int kind = 0; kind < AddonKindCount; ++kind)
        if (Word == QString::fromLatin1(Tabs[kind].Name) + QLatin1Char('s')) return kind;
    return std::nullopt;
}

void TAddonList::OpenPage() {
    FTab = 0;
    // Sampled only here, so the running state stays as it was when the page was opened.
    FServerRunning = FSession.Servers.HasSelection() && FSession.Servers.CurrentServer().Running();
    LoadAddonList();
}

QString TAddonList::GetAddonKindName() const {
    if (FTab < 0 || FTab >= AddonKindCount) return {};
    return QString::fromLatin1(Tabs[FTab].Name);
}

QString TAddonList::GetAddonFolder() const {
    if (FTab < 0 || FTab >= AddonKindCount || !FSession.Servers.HasSelection()) return {};
    return FSession.Servers.CurrentServer().GetPath() + QLatin1Char('/') +
           QString::fromLatin1(Tabs[FTab].Folder);
}

THostPath TAddonList::KindFolder() const {
    THostPath folder = FSession.Servers.CurrentServer().FolderPath();
    // "world/datapacks" is split so that each part becomes a Child of its own.
    for (const QString& part : QString::fromLatin1(Tabs[FTab].Folder).split(QLatin1Char('/')))
        folder = folder.Child(part);
    return folder;
}

THostPath TAddonList::DisabledFolder() const {
    return KindFolder().WithSuffix(DisabledSuffix);
}

THostPath TAddonList::EntryFolder(int Index) const {
    return FEntries[Index].Enabled ? KindFolder() : DisabledFolder();
}

bool TAddonList::LoadAddonList() {
    FEntries.clear();
    FConfigured = false;
    FLoadError.clear();
    // The selection is cleared before the entries change, so FSelected never indexes into a list
    // it was not chosen from.
    ItemClickMenu(-1);
    // The file browser's tab and a missing selection are not failures: the list is just empty and
    // not configured.
    if (FTab < 0 || FTab >= AddonKindCount || !FSession.Servers.HasSelection()) return true;

    const QString kind = KindFolder().Text();
    const QString disabled = DisabledFolder().Text();
    // Both listings go in one command, so a single round trip to the host answers for both
    // folders.
    TFramedCommand command(TFramedCommand::NewMarker());
    command.Add(FormatS(ListKindFormat, {kind, kind}), TOutputForm::Text);
    command.Add(FormatS(ListDisabledFormat, {disabled, disabled}), TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(FSession.Runner, false);
    const TCommandResult& listed = results.Parts[0];
    const TCommandResult& listedOff = results.Parts[1];
    // Only a transport that worked with exit status 3 counts as a missing folder; a transport
    // failure stays an error.
    const bool missing = !listed.TransportFailed && listed.ExitCode == MissingStatus;
    for (const TCommandResult* part : {&listed, &listedOff})
        if (!part->Succeeded() && !(part == &listed && missing)) {
            FLoadError = part->ErrorText();
            return false;
        }
    // Each name goes to the top of the list in turn: the switched-off files
    // come first, and each group is in the reverse of its folder's order.
    for (const QString& name : ListedNames(listed.Output)) FEntries.prepend({name, true});
    for (const QString& name : ListedNames(listedOff.Output)) FEntries.prepend({name, false});
    // When the kind's folder is missing, the list can still hold files from the "_disabled"
    // folder, yet it is not configured.
    FConfigured = !missing;
    return true;
}

QString TAddonList::HeadingText() const {
    return QStringLiteral("Installed %1s").arg(GetAddonKindName());
}

QString TAddonList::NotConfiguredText() const {
    return FormatS(QStringLiteral("It seems %Ss are not configured. This server may not support "
                                  "%Ss or the server has never been started."),
                   {GetAddonKindName(), GetAddonKindName()});
}

int TAddonList::IndexOf(const QString& Name, bool Enabled) const {
    for (qsizetype i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name == Name && FEntries[i].Enabled == Enabled) return static_cast<int>(i);
    return -1;
}

void TAddonList::ItemClickMenu(int Index) {
    // Any index outside the list clears the selection.
    FSelected = Index >= 0 && Index < FEntries.size() ? Index : -1;
}

void TAddonList::RequireRight(TGuardedAction Action) const {
    RequireAccess(FSession.Access.UserAccess, FSession.Servers, FPrompts, Action);
}

bool TAddonList::ToggleAddon(int Index, bool Ticked) {
    if (Index < 0 || Index >= FEntries.size() || FTab >= AddonKindCount) return false;
    RequireRight(TGuardedAction::ToggleAddon);
    const QString name = FEntries[Index].Name;
    // Ticking moves the file from the "_disabled" folder into the kind's folder; unticking moves
    // it the other way.
    const THostPath from = (Ticked ? DisabledFolder() : KindFolder()).Child(name);
    const THostPath to = (Ticked ? KindFolder() : DisabledFolder()).Child(name);
    // The source is passed twice more for the test after mv -n: a source still present means a
    // file of that name blocked the move.
    QString command = FormatS(MoveFormat, {from.Text(), to.Text(), from.Text(), from.Text()});
    // Only a move into the "_disabled" folder creates its folder first.
    if (!Ticked) command = FormatS(MakeFolderFormat, {DisabledFolder().Text()}) + command;
    QString data;
    if (RunBounded(FSession.Runner, command, data, true)) {
        // Only this entry's flag changes; the list keeps its order until the next load.
        FEntries[Index].Enabled = Ticked;
        return true;
    }
    FPrompts.ShowMessage(ErrorTitle, MoveFailedText + QLatin1Char('\n') + data, TMsgKind::Error);
    // After a failure the list is read again, so it shows what the host now holds.
    LoadAddonList();
    return false;
}

QString TAddonList::ProposedAddonName(const QString& URL) {
    return URL.mid(std::max(URL.lastIndexOf(QLatin1Char('/')), URL.lastIndexOf(QLatin1Char(':'))) +
                   1);
}

bool TAddonList::IsZipName(const QString& Name) {
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.zip" counts as a zip, but "a.ZIP" and "zip" do not.
    return dot >= 0 && Name.mid(dot) == QStringLiteral(".zip");
}

bool TAddonList::DownloadAddon() {
    if (FTab >= AddonKindCount) return false;
    RequireRight(TGuardedAction::CloudDownloadAddon);
    const QString kind = GetAddonKindName();
    const std::optional<QString> url = FPrompts.InputBox(
        FormatS(QStringLiteral("Download %S"), {kind}),
        FormatS(QStringLiteral("Enter the URL for the %S to be installed"), {kind}), QString());
    // Cancelling (no value) or leaving the field empty ends without a download.
    if (!url || url->isEmpty()) return false;
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("File Name"), QStringLiteral("Enter the file name for the plugin"),
        ProposedAddonName(*url));
    if (!name || name->isEmpty()) return false;
    return DownloadAddonTo(*url, *name);
}

bool TAddonList::DownloadAddonTo(const QString& URL, const QString& Name) {
    if (FTab >= AddonKindCount) return false;
    RequireRight(TGuardedAction::CloudDownloadAddon);
    // These names would write beside the kind's folder or onto it rather than into it.
    if (Name.isEmpty() || Name == QStringLiteral(".") || Name == QStringLiteral("..") ||
        Name.contains(QLatin1Char('/'))) {
        // The file goes into the kind's folder itself, never beside it.
        FPrompts.ShowMessage(
            QStringLiteral("File Name"),
            QStringLiteral("The file name may not hold a \"/\" or be \".\" or \"..\"."),
            TMsgKind::Warning);
        return false;
    }
    TRemoteFiles files(FSession.Runner);
    const bool done = files.DownloadFile(URL, KindFolder().Child(Name)).Ok();
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Download Failed"),
                             QStringLiteral("The file could not be downloaded."),
                             TMsgKind::Warning);
    // The list is read again even when the download failed.
    LoadAddonList();
    return done;
}

bool TAddonList::DeleteAddon() {
    if (FTab >= AddonKindCount) return false;
    RequireRight(TGuardedAction::DeleteAddon);
    if (FSelected < 0) return false;
    TRemoteFiles files(FSession.Runner);
    // EntryFolder chooses the kind's folder or the "_disabled" folder from the entry's state.
    const bool done = files.DeleteFile(EntryFolder(FSelected).Child(FEntries[FSelected].Name)).Ok();
    if (!done)
        FPrompts.ShowMessage(ErrorTitle, QStringLiteral("The file could not be deleted."),
                             TMsgKind::Error);
    LoadAddonList();
    return done;
}

bool TAddonList::UnzipAddon() {
    if (FTab >= AddonKindCount) return false;
    RequireRight(TGuardedAction::UnzipAddon);
    if (FSelected < 0) return false;
    const THostPath folder = EntryFolder(FSelected);
    const QString name = FEntries[FSelected].Name;
    if (!IsZipName(name)) {
        FPrompts.ShowMessage(ErrorTitle, NotZipText, TMsgKind::Error);
        return false;
    }
    TRemoteFiles files(FSession.Runner);
    // The archive is unpacked into the same folder it lies in.
    const bool done = files.UnzipFile(folder.Child(name), folder).Ok();
    if (!done)
        FPrompts.ShowMessage(ErrorTitle, QStringLiteral("The file could not be unzipped."),
                             TMsgKind::Error);
    LoadAddonList();
    return done;
}

void TAddonList::BrowseAddonFolder(const std::function<void(const QString& Folder)>& Open) {
    if (FTab >= AddonKindCount) return;
    RequireRight(TGuardedAction::BrowseAddons);
    const QString folder = GetAddonFolder() + QLatin1Char('/');
    // An empty function is not called.
    if (Open) Open(folder);
}

}  // namespace korvath
