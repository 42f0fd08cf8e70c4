#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <span>

#include "access/AccessTable.h"
#include "host/HostPath.h"
#include "host/Prompts.h"

namespace korvath {

class TClientSession;

// One tab of the "Mods && Plugins" page. The first four are add-on kinds, each
// a folder of the server; the fifth holds the server file browser.
struct TAddonKindInfo {
    // The tab's caption, blanks included.
    const char* Caption;
    // The kind name of the texts ("plugin"); empty for the file browser.
    const char* Name;
    // The kind's folder below the server's folder; empty for the file browser.
    const char* Folder;
};

// The five tabs in their order; the index of a tab is its kind.
std::span<const TAddonKindInfo> AddonTabs();
// The number of add-on kinds, and the index of the file browser's tab.
inline constexpr int AddonKindCount = 4;
inline constexpr int AddonFilesTab = 4;
// The kind whose plural is Word ("plugins", "mods", "addons", "datapacks"),
// or nothing.
std::optional<int> AddonKindOfWord(const QString& Word);

// One file of an add-on kind: switched on when it lies in the kind's folder,
// off when it lies in the "_disabled" folder beside it.
struct TAddonEntry {
    QString Name;
    bool Enabled = false;

    bool operator==(const TAddonEntry&) const = default;
};

// The "Mods && Plugins" page's work on the selected server, without widgets:
// the selected tab, the list of the selected kind as the host has it, the
// selection, and the actions of the list and of the four buttons with their
// rights, questions and messages.
class TAddonList final {
public:
    TAddonList(TClientSession& Session, IPrompts& Prompts) : FSession(Session), FPrompts(Prompts) {}

    // Opening the page: the first tab, whether the server runs (the heading
    // strip is disabled while it does, until the page is opened again), and
    // the list of plugins.
    void OpenPage();
    // Whether the server ran when the page was opened.
    bool ServerRunning() const { return FServerRunning; }

    int SelectedTab() const { return FTab; }
    // Makes Tab the selected tab without reading anything.
    void SetSelectedTab(int Tab) { FTab = Tab; }

    // The kind name of the selected tab ("plugin"); empty for the file browser.
    QString GetAddonKindName() const;
    // The kind's folder of the selected tab as the user reads it, without a
    // trailing "/" ("~/Servers/lobby/plugins"); empty for the file browser.
    QString GetAddonFolder() const;

    // Reads the selected kind's list with one host command: the plain files
    // of the kind's folder and of its "_disabled" folder (no folders, no
    // names starting with "."), and whether the kind's folder exists. The
    // switched-off files come first, each group in the reverse of its folder's
    // order (names in byte order), as each is put at the top of the list in
    // turn. The selection goes. False, with LoadError saying why, when the
    // host could not be asked or a folder could not be read; the list is then
    // empty.
    bool LoadAddonList();
    const QVector<TAddonEntry>& Entries() const { return FEntries; }
    // Whether the kind's folder exists (the list shows only then).
    bool FolderConfigured() const { return FConfigured; }
    const QString& LoadError() const { return FLoadError; }
    // "Installed plugins".
    QString HeadingText() const;
    // "It seems plugins are not configured. ..."
    QString NotConfiguredText() const;
    // The index of the entry called Name in the state Enabled, or -1.
    int IndexOf(const QString& Name, bool Enabled) const;

    // The selection of the list changed to Index (-1: none).
    void ItemClickMenu(int Index);
    int Selected() const { return FSelected; }
    // "Delete" and "Unzip" are enabled exactly when an entry is selected.
    bool DeleteEnabled() const { return FSelected >= 0; }
    bool UnzipEnabled() const { return FSelected >= 0; }

    // The user ticked (Ticked) or unticked the entry at Index: its file moves
    // into the kind's folder or into the "_disabled" folder, which is made
    // when missing. A file of that name already at the destination is never
    // replaced. A failed move is reported with the host's reason and the list
    // is read again. True when the file moved.
    bool ToggleAddon(int Index, bool Ticked);
    // "Cloud Download": asks for an address and a file name, then DownloadTo.
    bool DownloadAddon();
    // Fetches URL on the host into the kind's folder as Name, reporting a
    // failure, then reads the list again. A name holding "/" or naming no
    // file ("", ".", "..") is refused. True when the file was downloaded.
    bool DownloadAddonTo(const QString& URL, const QString& Name);
    // "Delete": removes the selected entry's file at once.
    bool DeleteAddon();
    // "Unzip": unpacks the selected entry (a name ending in ".zip", in that
    // letter case) into the folder it lies in.
    bool UnzipAddon();
    // "Browse": the kind's folder followed by "/" goes to Open, which shows
    // the file browser bounded to it.
    void BrowseAddonFolder(const std::function<void(const QString& Folder)>& Open);

    // The file name proposed for a download address: what follows its last
    // "/" or ":".
    static QString ProposedAddonName(const QString& URL);
    // Whether Name ends in ".zip" exactly (the text from its last ".").
    static bool IsZipName(const QString& Name);

    // The titles and texts of the page's messages.
    static inline const QString ErrorTitle = QStringLiteral("An error occured");
    static inline const QString NotZipText = QStringLiteral("That file is not a arhived zip.");
    static inline const QString MoveFailedText = QStringLiteral("The file could not be moved.");

private:
    // The kind's folder of the selected tab and its "_disabled" twin.
    THostPath KindFolder() const;
    THostPath DisabledFolder() const;
    // The folder the entry at Index lies in.
    THostPath EntryFolder(int Index) const;
    void RequireRight(TGuardedAction Action) const;

    TClientSession& FSession;
    IPrompts& FPrompts;
    int FTab = 0;
    bool FServerRunning = false;
    QVector<TAddonEntry> FEntries;
    bool FConfigured = false;
    QString FLoadError;
    int FSelected = -1;
};

}  // namespace korvath
