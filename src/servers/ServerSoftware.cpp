/*
 * Manages the host's software store: lists it, copies one entry into a server folder and records
 * it in the catalogue, and downloads a new jar into it. Installing first removes the folder's old
 * server.jar. It then copies either a jar file or a folder's contents, saves the catalogue only
 * when the entry's software name changed, and calls ShowServerInformation. Install and
 * DownloadServerSoftware are the page's entry points, behind the lifecycle right or
 * authentication; InstallSoftware does the work for any valid index.
 */
#include "servers/ServerSoftware.h"

#include "host/HostPaths.h"
#include "host/RemoteFiles.h"

namespace korvath {

namespace {

const QString ServerJar = QStringLiteral("server.jar");

}  // namespace

// Keeps the text after the last '/', '\' or ':'. When none occurs, cut stays -1 and the whole text
// is returned; for example, "a/b:c.jar" gives "c.jar".
QString TServerSoftware::ProposedFileName(const QString& URL) {
    qsizetype cut = -1;
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, URL.lastIndexOf(c));
    return URL.mid(cut + 1);
}

bool TServerSoftware::IsJarEntry(const QString& Name) {
    // The comparison is exact and case-sensitive: "x.jar" is a jar, while "x.JAR" is not, and
    // neither is "jar", which has no dot.
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && Name.mid(dot) == QStringLiteral(".jar");
}

TResult<> TServerSoftware::CopyEntry(const QString& Name, const QString& Folder) {
    const THostPath entry = HostPaths::SoftwareFolder.Child(Name);
    // A jar is copied as server.jar in the folder, whatever its name in the store.
    if (IsJarEntry(Name)) return FFiles.CopyFile(entry, HostPaths::ServerFile(Folder, ServerJar));
    // A folder's contents go over the server folder.
    return FFiles.CopyFolderContents(entry, HostPaths::ServerFolder(Folder));
}

void TServerSoftware::LoadSoftwareList() {
    bool ok = false;
    const QStringList names = FFiles.ListDirectory(HostPaths::SoftwareFolder, &ok);
    SoftwareList.clear();
    // A store that is empty (or cannot be listed) offers nothing: the error
    // text of the listing is no software anyone could install.
    if (!ok) return;
    for (const QString& name : names)
        if (!name.isEmpty()) SoftwareList.append(name);
}

TServerSoftware::TInfo TServerSoftware::ShowSoftwareInfo() const {
    // Without a selection, both texts are empty.
    if (!FState.HasSelection()) return {};
    const TServer s = FState.CurrentServer();
    return {s.Version, s.Software};
}

bool TServerSoftware::InstallSoftware(int Index, const QString& Name) {
    // An index out of range does nothing and shows nothing.
    if (Index < 0 || Index >= FState.Servers.size()) return false;
    const QString folder = FState.Servers[Index].Folder;
    // A folder without a jar is fine: the removal's result does not matter.
    (void)FFiles.DeleteFile(HostPaths::ServerFile(folder, ServerJar));
    // An empty name fails like a failed copy, by which point the old server.jar has already been
    // removed.
    if (Name.isEmpty() || !CopyEntry(Name, folder)) {
        FPrompts.ShowMessage(QStringLiteral("Error"),
                             QStringLiteral("Could not install server software"), TMsgKind::Error);
        return false;
    }
    TServer& entry = FState.Servers[Index];
    // A line that names this software already (a server just created) is
    // left as it is: saving it could only fail on another client's change.
    const bool named = entry.Software == Name;
    entry.Software = Name;
    entry.Version = TCatalogue::VersionFromSoftware(Name);
    if (!named && !FCatalogue.SaveServerCatalogue()) {
        FPrompts.ShowMessage(QStringLiteral("Server catalogue"),
                             QStringLiteral("The server software was installed, but the "
                                            "catalogue could not be saved: ") +
                                 FCatalogue.LastError,
                             TMsgKind::Error);
        // The entry in memory already holds the new software even though saving failed, so the
        // view is shown again anyway.
        if (ShowServerInformation) ShowServerInformation();
        return false;
    }
    if (FState.SelectedServer != -1 && ShowServerInformation) ShowServerInformation();
    return true;
}

bool TServerSoftware::Install(const QString& Name) {
    FGuard.Require(TLifecycleRight::InstallSoftware);
    if (!FState.HasSelection()) return false;
    // A running server gets a warning before anything in its folder is touched.
    if (FState.CurrentServer().Running()) {
        FPrompts.ShowMessage(
            QStringLiteral("Change Server Software"),
            QStringLiteral("Can't change server software while  server is running"),
            TMsgKind::Warning);
        return false;
    }
    return InstallSoftware(FState.SelectedServer, Name);
}

bool TServerSoftware::DownloadServerSoftware() {
    // Authentication comes before either question; cancelling either box ends with false and
    // downloads nothing.
    if (!FGuard.Authenticate()) return false;
    const std::optional<QString> url = FPrompts.InputBox(
        QStringLiteral("Download new server version - URL"),
        QStringLiteral("Enter the URL for the file to be downloaded."), QString());
    if (!url) return false;
    const std::optional<QString> name =
        FPrompts.InputBox(QStringLiteral("Download new server version - FileName"),
                          QStringLiteral("Enter the Filename for the downloaded server client."),
                          ProposedFileName(*url));
    if (!name) return false;
    bool done = false;
    const qsizetype dot = name->lastIndexOf(QLatin1Char('.'));
    // Letter case is ignored here, so "Server.JAR" passes.
    if (dot < 0 || name->mid(dot).toLower() != QStringLiteral(".jar")) {
        FPrompts.ShowMessage(QStringLiteral("Invalid minecraft client"),
                             QStringLiteral("The downloaded server must be a valid JAR file."),
                             TMsgKind::Warning);
        return false;
    }
    if (name->contains(QLatin1Char('/')) || name->startsWith(QLatin1Char('.'))) {
        // The file goes into the store itself, never into a folder beside it.
        FPrompts.ShowMessage(
            QStringLiteral("Invalid minecraft client"),
            QStringLiteral("The file name may not hold a \"/\" or start with \".\"."),
            TMsgKind::Warning);
        return false;
    }
    done = FFiles.DownloadFile(*url, HostPaths::SoftwareFolder.Child(*name)).Ok();
    if (!done)
        FPrompts.ShowMessage(QStringLiteral("Download Failed"),
                             QStringLiteral("The file could not be downloaded."),
                             TMsgKind::Warning);
    // The list is read again even after a failed download, so that it matches the store as it now
    // is.
    LoadSoftwareList();
    return done;
}

}  // namespace korvath
