#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "host/FramedCommand.h"
#include "host/HexTransfer.h"
#include "host/HostPath.h"
#include "host/Prompts.h"
#include "host/TransferProgress.h"

namespace korvath {

// One entry of the browser's listing.
struct TListItem {
    QString Name;        // shown beside the icon
    int ImageIndex = 0;  // the icon: one of TListItem's image indexes
    QString Path;        // full host path, unescaped; a folder's ends with "/"
    bool IsFolder = false;

    static constexpr int FolderImage = 0;
    static constexpr int FileImage = 1;
    static constexpr int ServerRootImage = 3;
    static constexpr int WorldImage = 4;
    static constexpr int ModsImage = 5;
    static constexpr int PluginsImage = 6;
    static constexpr int DatapacksImage = 7;

    bool operator==(const TListItem&) const = default;
};

// Which of the browser's buttons are enabled, named by their hints.
struct TBrowserButtons {
    bool Home = true;
    bool DirectoryUp = true;
    bool DeleteItem = false;
    bool CreateFolder = false;
    bool CreateFile = false;
    bool EditItem = false;
    bool RenameItem = false;
    bool CopyItem = true;
    bool MoveItem = true;
    bool UnzipFile = false;
    bool DownloadFromCloud = false;
    bool Upload = false;
    bool Download = false;

    bool operator==(const TBrowserButtons&) const = default;
};

// Where a path lies against a folder bound, as the host resolves it.
enum class TBoundVerdict {
    Inside,
    // Outside the bound, in its text or once the host resolved its links.
    Outside,
    // The folder that must exist does not.
    Missing,
};

// Whether the folder Folder (a path as typed) exists and lies inside Bound
// (a path as typed; empty holds everything): the normalised text of Folder
// must start with the whole components of Bound, and so must the physical
// path the host gives for it ("cd" into it, "pwd -P") against the bound's, so
// that ".." and links that lead out are seen. One command.
TBoundVerdict CheckFolderInsideBound(ICommandRunner& Runner, const QString& Folder,
                                     const QString& Bound);

// The same for paths that need not exist: each must lie strictly inside Bound
// (not be the bound itself), in its text and with its parent folder resolved
// on the host; Missing when a parent folder does not exist. Destination, when
// given, may also be an existing folder inside Bound or the bound itself (a
// copy or move into it). One command for all of them.
TBoundVerdict CheckPathsInsideBound(ICommandRunner& Runner, const QStringList& Paths,
                                    const std::optional<QString>& Destination,
                                    const QString& Bound);

// The texts a bounded operation is refused with.
inline const QString SecurityRuleText = QStringLiteral("That command violates security rules.");
inline const QString DestinationMissingText =
    QStringLiteral("The destination folder does not exist!");

// The server file browser: the listing of a folder of the host, the home view
// of a server's shortcuts, and the actions on the entries, each with its
// questions and messages through the prompts. The window shows BrowserItems
// and the buttons UpdateBrowserButtons gives; it is told through Changed.
class TFileBrowser final {
public:
    TFileBrowser(THexTransfer& Transfer, IPrompts& Prompts)
        : FTransfer(Transfer), FPrompts(Prompts) {}

    QVector<TListItem> BrowserItems;
    // The server's folder, without a trailing "/".
    QString BrowserRoot;
    // The folder shown, ending in "/", or "home" for the home view.
    QString BrowserLocation;
    // The folder "Directory up" may not leave and copy and move destinations
    // must lie in; empty holds everything.
    QString BrowserUpperBound;
    // Whether the "Home" button shows (not in a browser opened on one folder).
    bool HomeVisible = true;
    // The selected entry's index in BrowserItems, or -1.
    int Selected = -1;

    // Opens a new text editor window on Filepath, named FileNameFiltered,
    // reading the file first when Load is true (an empty new file is not read).
    std::function<void(const THostPath& Filepath, const QString& FileNameFiltered, bool Load)>
        OpenEditor;
    // The listing or the location changed: the window shows them again.
    std::function<void()> Changed;
    // The progress window of uploads and downloads; none when null.
    ITransferProgress* Progress = nullptr;

    static inline const QString HomeLocation = QStringLiteral("home");
    // The extensions, in lower case, of the files opened in the editor.
    static const QStringList TextExtensions;

    // Starts at the home view of the server whose folder is Root.
    void OpenFileBrowserHome(const QString& Root);
    // Starts in Folder and may not leave it; no "Home".
    void OpenBounded(const QString& Folder);
    // Reads the listing of BrowserLocation anew (one command) and clears the
    // selection.
    void LoadListing();
    void NavigatePath(const QString& Path);
    TBrowserButtons UpdateBrowserButtons() const;
    // "Location: " and the location.
    QString LocationText() const;
    // Copies BrowserLocation to the clipboard.
    void CopyLocation();
    // Selects the entry at Index (-1: none).
    void Select(int Index);
    const TListItem* SelectedItem() const;
    // The entries sorted as the listing shows them: by the numeric value of
    // each character.
    static void SortOrdinal(QStringList& Names);
    // The parent "Directory up" goes to from Location: cut after its
    // second-to-last "/".
    static QString ParentLocation(const QString& Location);
    // Whether "Directory up" may go from Location to Parent under Bound.
    static bool MayGoUp(const QString& Parent, const QString& Bound);
    // The one command that lists the folder Location: its sub-folders, then
    // its other entries.
    static TFramedCommand ListingCommand(const QString& Location);
    // Whether Name is a file the editor opens.
    static bool IsTextFile(const QString& Name);

    // The actions, by their buttons' hints.
    void Home();
    void DirectoryUp();
    void DeleteItem();
    void CreateFolder();
    void CreateFile();
    void EditItem();
    void RenameItem();
    void CopyItem();
    void MoveItem();
    void UnzipFile();
    void DownloadFromCloud();
    void Upload();
    void Download();
    // A double-click (or Enter) on the selected entry.
    void OpenItem();
    // The Delete key in the list.
    void DeleteKey();

private:
    void CopyOrMove(bool Move);
    void LoadHome();
    void LoadFolder();
    void Notify();
    THostPath Typed(const QString& Path) const;

    THexTransfer& FTransfer;
    IPrompts& FPrompts;
};

}  // namespace korvath
