/*
 * Drives a host file browser. TFileBrowser holds a location, an upper bound it may not leave, the
 * listed items and a selection. Each action checks the button state, asks through FPrompts, runs
 * the host operation through FTransfer, then reloads the listing, which ends by calling Changed.
 * Listings and bound checks use framed commands: several shell commands sent in one run, whose
 * results come back as Parts in the order they were added. The home location lists the shortcuts
 * that exist under the server root, and any other location lists its sub-folders, then its files.
 * The two bound checks resolve paths on the host with "pwd -P", so that a link cannot lead outside
 * the bound unseen.
 */
#include "files/FileBrowser.h"

#include <QFileInfo>
#include <algorithm>

#include "files/FolderBound.h"
#include "host/FormatText.h"
#include "host/FramedCommand.h"
#include "host/RemoteFiles.h"

namespace korvath {

namespace {

// The physical path of a folder: "cd" into it (which fails when it is no
// folder) and ask for the path without links.
const QString ResolveFolderCommand = QStringLiteral("cd %S && pwd -P");
// The entry names of a folder, each followed by "/" (which no name holds, so
// that any name, a line feed in it too, comes back whole): the sub-folders,
// dot-folders included, and the other entries, dot-files excepted.
const QString ListFoldersCommand =
    QStringLiteral("find %S -mindepth 1 -maxdepth 1 -type d -printf '%%f/'");
// Everything that is not a folder, leaving out names that begin with a dot.
const QString ListFilesCommand =
    QStringLiteral("find %S -mindepth 1 -maxdepth 1 ! -type d ! -name '.*' -printf '%%f/'");
// LoadHome takes only an exact "true" as a folder that exists; any other answer or a failed part
// counts as absent.
const QString FolderExistsCommand =
    QStringLiteral("if [ -d %S ]; then echo \"true\"; else echo \"false\"; fi");

// The home view's shortcuts: name, path under the server's folder, icon.
struct TShortcut {
    const char* Name;
    // Appended to BrowserRoot, which has no trailing slash, so each of these begins with "/".
    const char* Under;
    int ImageIndex;
};
// The order matters: LoadHome matches result part i with Shortcuts[i].
const TShortcut Shortcuts[] = {
    {"Server Root", "/", TListItem::ServerRootImage},
    {"World Files", "/world/", TListItem::WorldImage},
    {"Mods", "/mods/", TListItem::ModsImage},
    {"Plugins", "/plugins/", TListItem::PluginsImage},
    {"Datapacks", "/world/datapacks/", TListItem::DatapacksImage},
};

QString Quoted(const QString& Name) {
    return QLatin1Char('"') + Name + QLatin1Char('"');
}

// A name typed for a new entry of the folder shown: one that holds "/" or is
// "." or ".." would name something elsewhere, perhaps outside the bound.
bool IsPlainName(const QString& Name) {
    return !Name.contains(QLatin1Char('/')) && Name != QStringLiteral(".") &&
           Name != QStringLiteral("..");
}

// The folder that holds Path, as text: "." for a bare name.
QString ParentText(const QString& Path) {
    // Examples: "/a/b/" gives "/a", "/a" gives "/", "name" gives ".", and "/" stays "/".
    QString p = Path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return QStringLiteral(".");
    if (cut == 0) return QStringLiteral("/");
    return p.left(cut);
}

// Examples: "/a/b/" gives "b", "name" gives "name", and "/" gives an empty name.
QString LastName(const QString& Path) {
    QString p = Path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// A lone "/" is kept, because it is the root itself.
QString WithoutSlash(QString Path) {
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
    return Path;
}

// Whether Path lies inside Bound and is not Bound itself.
bool IsStrictlyInside(const QString& Path, const QString& Bound) {
    if (!IsInsideBound(Path, Bound)) return false;
    // With no bound, any path that IsInsideBound accepts counts as strictly inside.
    if (Bound.isEmpty()) return true;
    const auto path = NormaliseHostPath(Path);
    const auto bound = NormaliseHostPath(Bound);
    // Both sides are normalised and compared without trailing slashes, so "/srv/" equals "/srv". A
    // path that does not normalise is never strictly inside.
    return path && bound && WithoutSlash(*path) != WithoutSlash(*bound);
}

QString TypedText(const QString& Path) {
    // An empty path stands for ".", the host's current folder.
    return THostPath::Typed(Path.isEmpty() ? QStringLiteral(".") : Path)->Text();
}

// The path "pwd -P" printed, or nothing when the part failed.
std::optional<QString> Resolved(const TCommandResult& Part) {
    // Only a succeeded part that printed an absolute path counts. Its one trailing line feed is
    // removed.
    if (!Part.Succeeded()) return std::nullopt;
    QString path = Part.Output;
    if (path.endsWith(QLatin1Char('\n'))) path.chop(1);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    return path;
}

QStringList SplitNames(const QString& Output) {
    // Skipping empty parts drops the empty text after the last "/" and makes an empty output give
    // no names.
    return Output.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

}  // namespace

// IsTextFile matches these as endings of the lowercased name.
const QStringList TFileBrowser::TextExtensions = {
    QStringLiteral(".txt"), QStringLiteral(".json"),       QStringLiteral(".yml"),
    QStringLiteral(".dat"), QStringLiteral(".properties"), QStringLiteral(".sh"),
    QStringLiteral(".cfg"), QStringLiteral(".mcmeta"),     QStringLiteral(".ini")};

// Missing when Folder cannot be entered. Inside when there is no bound. Outside when the bound
// cannot be resolved, or when either the typed paths or the resolved ones fail IsInsideBound. The
// folder may be the bound itself.
TBoundVerdict CheckFolderInsideBound(ICommandRunner& Runner, const QString& Folder,
                                     const QString& Bound) {
    TFramedCommand command(TFramedCommand::NewMarker());
    command.Add(FormatS(ResolveFolderCommand, {TypedText(Folder)}), TOutputForm::Text);
    if (!Bound.isEmpty())
        command.Add(FormatS(ResolveFolderCommand, {TypedText(Bound)}), TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(Runner, false);
    // Part 0 is the folder; part 1 exists only when a bound was added.
    const std::optional<QString> folder = Resolved(results.Parts[0]);
    if (!folder) return TBoundVerdict::Missing;
    if (Bound.isEmpty()) return TBoundVerdict::Inside;
    const std::optional<QString> bound = Resolved(results.Parts[1]);
    if (!bound || !IsInsideBound(Folder, Bound) || !IsInsideBound(*folder, *bound))
        return TBoundVerdict::Outside;
    return TBoundVerdict::Inside;
}

TBoundVerdict CheckPathsInsideBound(ICommandRunner& Runner, const QStringList& Paths,
                                    const std::optional<QString>& Destination,
                                    const QString& Bound) {
    // With no bound nothing is run on the host.
    if (Bound.isEmpty()) return TBoundVerdict::Inside;
    // Parts: the bound, each path's parent, then the destination itself and
    // its parent.
    TFramedCommand command(TFramedCommand::NewMarker());
    command.Add(FormatS(ResolveFolderCommand, {TypedText(Bound)}), TOutputForm::Text);
    for (const QString& path : Paths)
        command.Add(FormatS(ResolveFolderCommand, {TypedText(ParentText(path))}),
                    TOutputForm::Text);
    if (Destination) {
        command.Add(FormatS(ResolveFolderCommand, {TypedText(*Destination)}), TOutputForm::Text);
        command.Add(FormatS(ResolveFolderCommand, {TypedText(ParentText(*Destination))}),
                    TOutputForm::Text);
    }
    const TFramedCommand::TResults results = command.Run(Runner, false);
    const std::optional<QString> bound = Resolved(results.Parts[0]);
    // A bound that cannot be resolved refuses every path.
    if (!bound) return TBoundVerdict::Outside;
    // A path inside the bound in its text and with its parent resolved.
    const auto inside = [&](const QString& Path, const std::optional<QString>& Parent) {
        if (!Parent) return std::optional<bool>();
        const QString real = *Parent + QLatin1Char('/') + LastName(Path);
        return std::optional<bool>(IsStrictlyInside(Path, Bound) && IsStrictlyInside(real, *bound));
    };
    // Part 0 is the bound, so the parts for Paths start at 1, in the order they were added.
    qsizetype part = 1;
    for (const QString& path : Paths) {
        const std::optional<bool> ok = inside(path, Resolved(results.Parts[part++]));
        if (!ok) return TBoundVerdict::Missing;
        if (!*ok) return TBoundVerdict::Outside;
    }
    if (Destination) {
        // A destination that resolves as a folder may be the bound itself, as in
        // CheckFolderInsideBound.
        if (const std::optional<QString> folder = Resolved(results.Parts[part])) {
            if (!IsInsideBound(*Destination, Bound) || !IsInsideBound(*folder, *bound))
                return TBoundVerdict::Outside;
            return TBoundVerdict::Inside;
        }
        // Otherwise it is judged as a new entry of its parent and must be strictly inside.
        // Example: bound "/srv" and destination "/srv/new", which does not exist yet: its parent
        // resolves to "/srv", "/srv/new" is strictly inside, and the result is Inside.
        const std::optional<bool> ok = inside(*Destination, Resolved(results.Parts[part + 1]));
        if (!ok) return TBoundVerdict::Missing;
        if (!*ok) return TBoundVerdict::Outside;
    }
    return TBoundVerdict::Inside;
}

THostPath TFileBrowser::Typed(const QString& Path) const {
    return THostPath::Typed(Path.isEmpty() ? QStringLiteral(".") : Path).value();
}

void TFileBrowser::OpenFileBrowserHome(const QString& Root) {
    // Trailing slashes are removed so that each shortcut's "Under" joins the root with one slash.
    BrowserRoot = WithoutSlash(Root);
    BrowserLocation = HomeLocation;
    BrowserUpperBound = BrowserRoot;
    HomeVisible = true;
    LoadListing();
}

void TFileBrowser::OpenBounded(const QString& Folder) {
    QString folder = Folder;
    // A trailing slash is needed because listings build entry paths as location plus name.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    BrowserLocation = folder;
    BrowserUpperBound = folder;
    HomeVisible = false;
    LoadListing();
}

void TFileBrowser::NavigatePath(const QString& Path) {
    BrowserLocation = Path;
    LoadListing();
}

// Items and selection are cleared first, so an old index cannot point into the new list.
void TFileBrowser::LoadListing() {
    BrowserItems.clear();
    Selected = -1;
    if (BrowserLocation == HomeLocation)
        LoadHome();
    else
        LoadFolder();
    Notify();
}

void TFileBrowser::LoadHome() {
    TFramedCommand command(TFramedCommand::NewMarker());
    for (const TShortcut& s : Shortcuts)
        command.Add(
            FormatS(FolderExistsCommand, {TypedText(BrowserRoot + QString::fromLatin1(s.Under))}),
            TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(FTransfer.Files().Runner(), false);
    // Result part i belongs to Shortcuts[i], in the order the parts were added.
    for (qsizetype i = 0; i < results.Parts.size(); ++i) {
        QString answer = results.Parts[i].Output;
        answer.remove(QLatin1Char('\n'));
        // The line feed that echo prints is removed before the answer is compared.
        if (!results.Parts[i].Succeeded() || answer != QStringLiteral("true")) continue;
        const TShortcut& s = Shortcuts[i];
        BrowserItems.append(TListItem{QString::fromLatin1(s.Name), s.ImageIndex,
                                      BrowserRoot + QString::fromLatin1(s.Under), true});
    }
}

TFramedCommand TFileBrowser::ListingCommand(const QString& Location) {
    const QString folder = TypedText(Location);
    TFramedCommand command(TFramedCommand::NewMarker());
    // Part 0 lists the folders and part 1 the files; LoadFolder reads them in that order.
    command.Add(FormatS(ListFoldersCommand, {folder}), TOutputForm::Text);
    command.Add(FormatS(ListFilesCommand, {folder}), TOutputForm::Text);
    return command;
}

void TFileBrowser::LoadFolder() {
    const TFramedCommand::TResults results =
        ListingCommand(BrowserLocation).Run(FTransfer.Files().Runner(), false);
    const TCommandResult& folders = results.Parts[0];
    const TCommandResult& files = results.Parts[1];
    QStringList folderNames;
    if (folders.Succeeded()) {
        folderNames = SplitNames(folders.Output);
    } else {
        // A folder listing that failed shows its error as one entry.
        QString error = folders.ErrorText();
        while (error.endsWith(QLatin1Char('\n'))) error.chop(1);
        folderNames.append(TRemoteFiles::ServExtractFileName(error));
    }
    QStringList fileNames;
    // A failed file listing shows no files and no error entry.
    if (files.Succeeded()) fileNames = SplitNames(files.Output);
    // The two lists are sorted separately, so folders always come before files.
    SortOrdinal(folderNames);
    SortOrdinal(fileNames);
    BrowserItems.reserve(folderNames.size() + fileNames.size());
    for (const QString& name : folderNames)
        BrowserItems.append(TListItem{name, TListItem::FolderImage,
                                      BrowserLocation + name + QLatin1Char('/'), true});
    for (const QString& name : fileNames)
        BrowserItems.append(TListItem{name, TListItem::FileImage, BrowserLocation + name, false});
}

void TFileBrowser::Notify() {
    if (Changed) Changed();
}

void TFileBrowser::SortOrdinal(QStringList& Names) {
    std::sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) {
        // A case-sensitive QString comparison orders by UTF-16 code units, so "Zeta" sorts before
        // "alpha".
        return QString::compare(A, B, Qt::CaseSensitive) < 0;
    });
}

// On the home location only the Home button may show. Rename, delete and download need a
// selection, unzip and edit need a selected file, and create, upload and download from a URL need
// only a folder location. Most actions check these again themselves, so a call with nothing
// selected does nothing.
TBrowserButtons TFileBrowser::UpdateBrowserButtons() const {
    TBrowserButtons b;
    const bool home = BrowserLocation == HomeLocation;
    const TListItem* item = SelectedItem();
    b.Home = HomeVisible;
    b.RenameItem = b.DeleteItem = b.Download = !home && item != nullptr;
    b.UnzipFile = b.EditItem = !home && item != nullptr && !item->IsFolder;
    b.DownloadFromCloud = b.CreateFolder = b.CreateFile = b.Upload = !home;
    return b;
}

QString TFileBrowser::LocationText() const {
    return QStringLiteral("Location: ") + BrowserLocation;
}

void TFileBrowser::CopyLocation() {
    FPrompts.SetClipboardText(BrowserLocation);
}

void TFileBrowser::Select(int Index) {
    // An index out of range clears the selection.
    Selected = Index >= 0 && Index < BrowserItems.size() ? Index : -1;
}

const TListItem* TFileBrowser::SelectedItem() const {
    return Selected >= 0 && Selected < BrowserItems.size() ? &BrowserItems[Selected] : nullptr;
}

// Examples: "/srv/mods/" gives "/srv/", and "/srv/" gives "/".
QString TFileBrowser::ParentLocation(const QString& Location) {
    const QString path = Location.endsWith(QLatin1Char('/')) ? Location.chopped(1) : Location;
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool TFileBrowser::MayGoUp(const QString& Parent, const QString& Bound) {
    // More than two slashes are needed: from "/srv/a/b/" the parent "/srv/a/" may be entered, but
    // "/srv/" may not.
    return Parent.count(QLatin1Char('/')) > 2 && IsInsideBound(Parent, Bound);
}

bool TFileBrowser::IsTextFile(const QString& Name) {
    // The match ignores case, so "server.PROPERTIES" is a text file.
    const QString lower = Name.toLower();
    return std::any_of(TextExtensions.begin(), TextExtensions.end(),
                       [&](const QString& Ext) { return lower.endsWith(Ext); });
}

void TFileBrowser::Home() {
    NavigatePath(HomeLocation);
}

void TFileBrowser::DirectoryUp() {
    if (BrowserLocation == HomeLocation) return;
    const QString parent = ParentLocation(BrowserLocation);
    if (MayGoUp(parent, BrowserUpperBound)) NavigatePath(parent);
}

void TFileBrowser::DeleteItem() {
    if (!UpdateBrowserButtons().DeleteItem) return;
    // A copy rather than a pointer into BrowserItems, which LoadListing clears.
    const TListItem item = *SelectedItem();
    if (!FPrompts.AskYesNo(QStringLiteral("Are you sure?"),
                           QStringLiteral("Are you sure you want to delete ") + Quoted(item.Name)))
        return;
    TRemoteFiles& files = FTransfer.Files();
    const TResult<> done =
        item.IsFolder ? files.DeleteFolder(Typed(item.Path)) : files.DeleteFile(Typed(item.Path));
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Error"), QStringLiteral("Could not delete file."),
                             TMsgKind::Error);
    // The listing is reloaded whether or not the deletion worked.
    LoadListing();
}

void TFileBrowser::CreateFolder() {
    if (!UpdateBrowserButtons().CreateFolder) return;
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("Create Folder"), QStringLiteral("Type a name for your directory"), {});
    if (!name) return;
    // A name that is rejected gets a message, and nothing is created.
    if (!IsPlainName(*name)) {
        FPrompts.ShowMessage(QStringLiteral("Access error"), SecurityRuleText, TMsgKind::Error);
        return;
    }
    if (!FTransfer.Files().CreateDirectory(Typed(BrowserLocation + *name)))
        FPrompts.ShowMessage(QStringLiteral("Directory Error"),
                             QStringLiteral("The folder could not be created."), TMsgKind::Error);
    LoadListing();
}

void TFileBrowser::CreateFile() {
    if (!UpdateBrowserButtons().CreateFile) return;
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("Create File"), QStringLiteral("Type a name for your file"), {});
    if (!name) return;
    if (!IsPlainName(*name)) {
        FPrompts.ShowMessage(QStringLiteral("Access error"), SecurityRuleText, TMsgKind::Error);
        return;
    }
    const THostPath path = Typed(BrowserLocation + *name);
    // Only a file that does not exist yet is made: an existing one keeps its
    // content.
    const TResult<TWriteOutcome> written =
        FTransfer.WriteFileIfUnchanged(path, std::nullopt, QByteArray());
    QString failure;
    if (!written)
        failure = written.Error();
    else if (*written == TWriteOutcome::ChangedSinceRead)
        failure = QStringLiteral("an entry of that name exists already.");
    // The listing is reloaded before any message, so the list shows the host's state either way.
    LoadListing();
    if (!failure.isEmpty()) {
        FPrompts.ShowMessage(QStringLiteral("File Error"),
                             QStringLiteral("The file could not be created: ") + failure,
                             TMsgKind::Error);
        return;
    }
    if (FPrompts.AskYesNo(
            QStringLiteral("Open text editor?"),
            QStringLiteral("Would you like to open the editor and edit this file?")) &&
        OpenEditor)
        OpenEditor(path, *name, false);
}

void TFileBrowser::EditItem() {
    if (!UpdateBrowserButtons().EditItem) return;
    const TListItem& item = *SelectedItem();
    if (OpenEditor) OpenEditor(Typed(item.Path), item.Name, true);
}

void TFileBrowser::RenameItem() {
    if (!UpdateBrowserButtons().RenameItem) return;
    const TListItem item = *SelectedItem();
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("Rename item"),
        QStringLiteral("Rename ") + Quoted(item.Name) + QStringLiteral(" to:"), item.Name);
    // A cancelled or empty name leaves the item as it is.
    if (!name || name->isEmpty()) return;
    if (!IsPlainName(*name)) {
        FPrompts.ShowMessage(QStringLiteral("Access error"), SecurityRuleText, TMsgKind::Error);
        return;
    }
    TRemoteFiles& files = FTransfer.Files();
    // The new name stays in the folder shown.
    const THostPath to = Typed(BrowserLocation + *name);
    const TResult<> done = item.IsFolder ? files.MoveFolder(Typed(item.Path), to)
                                         : files.MoveFile(Typed(item.Path), to);
    LoadListing();
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Rename error"),
                             QStringLiteral("The item could not be renamed: ") + done.Error(),
                             TMsgKind::Error);
}

void TFileBrowser::CopyItem() {
    CopyOrMove(false);
}

void TFileBrowser::MoveItem() {
    CopyOrMove(true);
}

// Only a selection is needed: this path does not consult UpdateBrowserButtons.
void TFileBrowser::CopyOrMove(bool Move) {
    const TListItem* selected = SelectedItem();
    if (selected == nullptr) return;
    const TListItem item = *selected;
    const QString verb = Move ? QStringLiteral("Move") : QStringLiteral("Copy");
    const std::optional<QString> destination = FPrompts.InputBox(
        verb + QStringLiteral(" Item"),
        verb + QLatin1Char(' ') + Quoted(item.Name) + QStringLiteral(" to the following folder:"),
        BrowserLocation);
    if (!destination || destination->isEmpty()) return;
    // The destination must be a folder that can be entered inside BrowserUpperBound. Missing means
    // it is not a folder that can be entered.
    switch (CheckFolderInsideBound(FTransfer.Files().Runner(), *destination, BrowserUpperBound)) {
        case TBoundVerdict::Missing:
            FPrompts.ShowMessage(verb + QStringLiteral(" error"), DestinationMissingText,
                                 TMsgKind::Error);
            return;
        case TBoundVerdict::Outside:
            FPrompts.ShowMessage(QStringLiteral("Access error"), SecurityRuleText, TMsgKind::Error);
            return;
        case TBoundVerdict::Inside:
            break;
    }
    TRemoteFiles& files = FTransfer.Files();
    const THostPath from = Typed(item.Path);
    const THostPath to = Typed(*destination);
    TResult<> done;
    if (Move)
        done = item.IsFolder ? files.MoveFolder(from, to) : files.MoveFile(from, to);
    else
        done = item.IsFolder ? files.CopyFolder(from, to) : files.CopyFile(from, to);
    LoadListing();
    if (!done)
        FPrompts.ShowMessage(verb + QStringLiteral(" error"),
                             (Move ? QStringLiteral("The item could not be moved: ")
                                   : QStringLiteral("The item could not be copied: ")) +
                                 done.Error(),
                             TMsgKind::Error);
}

void TFileBrowser::UnzipFile() {
    if (!UpdateBrowserButtons().UnzipFile) return;
    const TListItem item = *SelectedItem();
    // The ".zip" check is case-sensitive, and the archive is unpacked into the folder shown.
    if (!item.Name.endsWith(QStringLiteral(".zip"))) {
        FPrompts.ShowMessage(QStringLiteral("Unzip File"),
                             QStringLiteral("That file is not a Compressed (Zip) file!"),
                             TMsgKind::Error);
        return;
    }
    const TResult<> done = FTransfer.Files().UnzipFile(Typed(item.Path), Typed(BrowserLocation));
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Unzip Error"),
                             QStringLiteral("We could not unzip the file.\n") + done.Error(),
                             TMsgKind::Error);
    LoadListing();
}

void TFileBrowser::DownloadFromCloud() {
    if (!UpdateBrowserButtons().DownloadFromCloud) return;
    const std::optional<QString> url = FPrompts.InputBox(
        QStringLiteral("Download from URL"), QStringLiteral("Enter the file URL to download."), {});
    if (!url || url->isEmpty()) return;
    // The suggested name is what follows the last "/" or ":", whichever comes later. A URL ending
    // in "/pack.zip" suggests "pack.zip", and one with neither character suggests the whole text.
    const qsizetype cut =
        std::max(url->lastIndexOf(QLatin1Char('/')), url->lastIndexOf(QLatin1Char(':')));
    const std::optional<QString> name = FPrompts.InputBox(
        QStringLiteral("File Name"), QStringLiteral("Enter the file name for the downloaded file"),
        url->mid(cut + 1));
    if (!name || name->isEmpty()) return;
    if (!IsPlainName(*name)) {
        FPrompts.ShowMessage(QStringLiteral("Access error"), SecurityRuleText, TMsgKind::Error);
        return;
    }
    if (!FTransfer.Files().DownloadFile(*url, Typed(BrowserLocation + *name)))
        FPrompts.ShowMessage(QStringLiteral("Download Failed"),
                             QStringLiteral("The file could not be downloaded."), TMsgKind::Error);
    LoadListing();
}

void TFileBrowser::Upload() {
    if (!UpdateBrowserButtons().Upload) return;
    const QStringList locals = FPrompts.OpenFiles(QStringLiteral("Upload file"), {}, true);
    if (locals.isEmpty()) return;
    // FTransfer's progress sink is swapped for this browser's during the uploads and put back
    // afterwards.
    ITransferProgress* const before = FTransfer.Progress;
    FTransfer.Progress = Progress;
    for (const QString& local : locals) {
        // Each file keeps its local file name in the folder shown. A failure shows one message and
        // the loop goes on to the next file.
        const THostPath to = Typed(BrowserLocation + QFileInfo(local).fileName());
        if (!FTransfer.Upload(local, to))
            FPrompts.ShowMessage(
                QStringLiteral("File upload failed"),
                QStringLiteral("That file is either too large or the server refused the file."),
                TMsgKind::Error);
    }
    FTransfer.Progress = before;
    LoadListing();
}

void TFileBrowser::Download() {
    if (!UpdateBrowserButtons().Download) return;
    const TListItem item = *SelectedItem();
    // The previous download sink is restored once the download ends, on both the folder path and
    // the file path.
    ITransferProgress* const before = FTransfer.DownloadProgress;
    if (item.IsFolder) {
        std::optional<QString> local =
            FPrompts.SaveFile(QStringLiteral("Download Folder"), QStringLiteral("Zip (*.zip)"),
                              item.Name + QStringLiteral(".zip"));
        if (!local) return;
        // A folder is downloaded as a zip archive, so the ending is added when the chosen name
        // lacks it.
        if (!local->endsWith(QStringLiteral(".zip"))) *local += QStringLiteral(".zip");
        FTransfer.DownloadProgress = Progress;
        const bool done = FTransfer.DownloadFolder(Typed(item.Path), *local);
        FTransfer.DownloadProgress = before;
        if (!done)
            FPrompts.ShowMessage(QStringLiteral("Error"),
                                 QStringLiteral("The folder could not be downloaded"),
                                 TMsgKind::Error);
        return;
    }
    const std::optional<QString> local =
        FPrompts.SaveFile(QStringLiteral("Download File"), {}, item.Name);
    if (!local) return;
    FTransfer.DownloadProgress = Progress;
    const bool done = FTransfer.Download(Typed(item.Path), *local);
    FTransfer.DownloadProgress = before;
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Error"),
                             QStringLiteral("The file could not be downloaded"), TMsgKind::Error);
}

void TFileBrowser::OpenItem() {
    const TListItem* item = SelectedItem();
    if (item == nullptr) return;
    // A folder is entered and a file with a text ending opens in the editor; any other file is
    // left as it is.
    if (item->IsFolder)
        NavigatePath(item->Path);
    else if (IsTextFile(item->Name))
        EditItem();
}

void TFileBrowser::DeleteKey() {
    // Pressing the Delete key does nothing when the Delete button would not show.
    if (UpdateBrowserButtons().DeleteItem) DeleteItem();
}

}  // namespace korvath
