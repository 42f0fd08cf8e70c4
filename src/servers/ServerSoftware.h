#pragma once

#include <QString>
#include <QStringList>

#include "host/CommandRunner.h"
#include "host/Prompts.h"
#include "host/RemoteFiles.h"
#include "servers/Catalogue.h"
#include "servers/LifecycleGuard.h"
#include "servers/ServerRecords.h"

namespace korvath {

// The host's store of server software "~/Servers/Data/Software/" and the
// "Server Software" page's work: listing the store, installing an entry into
// a server folder, downloading a new ".jar" into the store.
class TServerSoftware final {
public:
    TServerSoftware(ICommandRunner& Runner, TServerState& State, TCatalogue& Catalogue,
                    IPrompts& Prompts, ILifecycleGuard& Guard)
        : FFiles(Runner), FState(State), FCatalogue(Catalogue), FPrompts(Prompts), FGuard(Guard) {}

    // The store's names as the host lists them, without empty names.
    QStringList SoftwareList;
    // Called after an installation changed the selected server's software:
    // the server list and the information of the selected server are shown
    // again.
    std::function<void()> ShowServerInformation;

    // Reads the store's names into SoftwareList.
    void LoadSoftwareList();
    // "Minecraft Server:" and "Software Version:" of the selected server.
    struct TInfo {
        QString Version;
        QString Software;
    };
    TInfo ShowSoftwareInfo() const;
    // Puts the store entry Name into the folder of Servers[Index] (a ".jar"
    // as its server.jar, a folder's contents over the folder) and records it
    // in the catalogue (unless its line names it already). False, after
    // saying why, when the copy or the catalogue save failed.
    bool InstallSoftware(int Index, const QString& Name);
    // "Install Software" on the selected server: the right, the running
    // server's warning, then InstallSoftware.
    bool Install(const QString& Name);
    // The download button: asks for an address and a file name and fetches a
    // ".jar" into the store, then reloads the list. False when nothing was
    // downloaded.
    bool DownloadServerSoftware();

    // The pure parts.
    // The row of a store name: the version text over the name.
    static QString RowTitle(const QString& Name) { return TCatalogue::VersionFromSoftware(Name); }
    // The file name proposed for a download address: its last element.
    static QString ProposedFileName(const QString& URL);
    // Whether a store name is installed as a single file (extension exactly
    // ".jar", letter case included) rather than as a folder.
    static bool IsJarEntry(const QString& Name);

private:
    // Puts the store entry Name into the server folder Folder: a ".jar" as
    // its server.jar, a folder's contents over the folder.
    TResult<> CopyEntry(const QString& Name, const QString& Folder);

    TRemoteFiles FFiles;
    TServerState& FState;
    TCatalogue& FCatalogue;
    IPrompts& FPrompts;
    ILifecycleGuard& FGuard;
};

}  // namespace korvath
