#include "servers/ServerLifecycle.h"

#include <QFile>
#include <QImage>

#include "host/FormatText.h"
#include "host/HostLock.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"
#include "servers/ConsoleSend.h"
#include "servers/GameServerContract.h"
#include "servers/Tmux.h"
#include "ssh/Exception.h"
#include "ssh/ShellQuote.h"

namespace korvath {

namespace {

const QString CloneSuffix = QStringLiteral(" - Clone");
const QString AreYouSure = QStringLiteral("Are you sure?");
const QString ImageError = QStringLiteral("Image error");
const QString CouldNotCreate = QStringLiteral("Could not create server");

bool IsAsciiLetterOrDigit(QChar C) {
    const char16_t u = C.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The ID and folder fields of an entry, a hidden one's from its stored line.
QString StoredField(const TServer& Server, int Field) {
    if (Server.StoredLine.isEmpty()) return Field == 1 ? Server.UXID : Server.Folder;
    const QStringList fields = Server.StoredLine.split(QLatin1Char(','));
    return fields.value(Field);
}

// The exit statuses by which the locked lifecycle commands say why they did
// nothing; every other failure exits with the status of the step that failed.
constexpr int IDTakenExit = 80;
constexpr int FolderTakenExit = 81;
constexpr int RunningExit = 82;
constexpr int NoSuchServerExit = 83;
// The step of a creation that failed; what it made before is removed again.
constexpr int FolderFailedExit = 84;
constexpr int TemplateFailedExit = 85;
constexpr int ScriptFailedExit = 86;
constexpr int CatalogueFailedExit = 87;

// The catalogue's path as the shell variable c.
QString CatalogueVariable() {
    return QStringLiteral("c=") + HostPaths::CatalogueFile.Text();
}

// awk running Program over the catalogue, with the ID and the folder name in
// its environment (read through ENVIRON: awk -v would interpret backslashes)
// and in the C locale, so that lines and fields are split at their bytes as
// the client splits them. A line is an entry when it does not start with "#"
// and has at least three comma-separated fields, the ID second and the folder
// third.
QString CatalogueAwk(const QString& ID, const QString& Folder, const QString& Program) {
    return QStringLiteral("id=%1 folder=%2 LC_ALL=C awk -F, %3 \"$c\"")
        .arg(QuoteShellWord(ID), QuoteShellWord(Folder), QuoteShellWord(Program));
}

QString Lines(const QStringList& Lines) {
    return Lines.join(QLatin1Char('\n'));
}

QString Exit(int Code) {
    return QString::number(Code);
}

// Create, as one locked command: the ID and the folder are looked up in the
// catalogue as it is on the host now; then the folder (an existing one is
// reused), the service script from the template holding ScriptText, and the
// catalogue line Line are made. The script and the catalogue are written
// beside their places and moved there last, and a failure removes what this
// command made, so a creation that fails or loses to another leaves nothing.
QString CreateCommand(const QString& ID, const QString& Folder, const QString& ScriptText,
                      const QString& Line) {
    const QString taken = QStringLiteral(
                              "!/^#/ && NF >= 3 { if ($2 == ENVIRON[\"id\"]) i = 1; if ($3 == "
                              "ENVIRON[\"folder\"]) f = 1 "
                              "} END { if (i) exit %1; if (f) exit %2 }")
                              .arg(Exit(IDTakenExit), Exit(FolderTakenExit));
    return Lines({
        CatalogueVariable(),
        QStringLiteral("d=") + HostPaths::ServerFolder(Folder).Text(),
        QStringLiteral("s=") + HostPaths::ServiceScript(ID).Text(),
        QStringLiteral("if [ -e \"$c\" ]; then ") + CatalogueAwk(ID, Folder, taken) +
            QStringLiteral(" || exit $?; fi"),
        QStringLiteral("m="),
        QStringLiteral("if [ ! -d \"$d\" ]; then mkdir -- \"$d\" || exit ") +
            Exit(FolderFailedExit) + QStringLiteral("; m=1; fi"),
        QStringLiteral("undo() { rm -f -- \"$s.new\" \"$c.new\"; if [ -n \"$m\" ]; then "
                       "rm -rf -- \"$d\"; fi; }"),
        // The copy keeps the template's mode, so the script is executable.
        QStringLiteral("cp -- ") + HostPaths::TemplateScript.Text() +
            QStringLiteral(" \"$s.new\" || { undo; exit ") + Exit(TemplateFailedExit) +
            QStringLiteral("; }"),
        QStringLiteral("printf '%s' ") + QuoteShellWord(ScriptText) +
            QStringLiteral(" > \"$s.new\" || { undo; exit ") + Exit(ScriptFailedExit) +
            QStringLiteral("; }"),
        // The new line follows the others byte for byte, after a line
        // feed ending a last line that lacked one; the copy keeps the
        // catalogue's mode.
        QStringLiteral("if [ -e \"$c\" ]; then cp -p -- \"$c\" \"$c.new\" && { [ -z "
                       "\"$(tail -c 1 \"$c\")\" ] || echo; } >> \"$c.new\"; else : > "
                       "\"$c.new\"; fi && printf '%s\\n' ") +
            QuoteShellWord(Line) + QStringLiteral(" >> \"$c.new\" || { undo; exit ") +
            Exit(CatalogueFailedExit) + QStringLiteral("; }"),
        QStringLiteral("mv -f -- \"$s.new\" \"$s\" || { undo; exit ") + Exit(ScriptFailedExit) +
            QStringLiteral("; }"),
        QStringLiteral("mv -f -- \"$c.new\" \"$c\" || { rm -f -- \"$s\"; undo; exit ") +
            Exit(CatalogueFailedExit) + QStringLiteral("; }"),
    });
}

// Delete, as one locked command: refused while a session named exactly ID
// runs; otherwise the catalogue's lines of ID in Folder go (every other byte
// stays as it was, a missing last line feed too), then the folder and the
// script. A catalogue without that line (deleted or changed meanwhile) changes
// nothing.
QString DeleteCommand(const QString& ID, const QString& Folder) {
    const QString keep =
        QStringLiteral(
            "!/^#/ && NF >= 3 && $2 == ENVIRON[\"id\"] && $3 == ENVIRON[\"folder\"] { n++; next } "
            "{ printf \"%s%s\", sep, $0; sep = \"\\n\" } "
            "END { if (sep != \"\" && ENVIRON[\"nl\"] != \"\") printf \"\\n\"; exit n ? 0 : %1 }")
            .arg(Exit(NoSuchServerExit));
    return Lines({
        CatalogueVariable(),
        QStringLiteral("if ") + Tmux::HasSessionCommand(ID) +
            QStringLiteral(" 2>/dev/null; then exit ") + Exit(RunningExit) + QStringLiteral("; fi"),
        QStringLiteral("[ -e \"$c\" ] || exit ") + Exit(NoSuchServerExit),
        QStringLiteral("cp -p -- \"$c\" \"$c.new\" || exit"),
        // nl is set when the catalogue ends with a line feed.
        QStringLiteral("nl=; [ -n \"$(tail -c 1 \"$c\")\" ] || nl=1"),
        QStringLiteral("nl=$nl ") + CatalogueAwk(ID, Folder, keep) +
            QStringLiteral(" > \"$c.new\" && mv -f -- \"$c.new\" \"$c\" || { "
                           "r=$?; rm -f -- \"$c.new\"; exit $r; }"),
        // The line is gone: files that cannot be removed are left behind.
        QStringLiteral("rm -rf -- ") + HostPaths::ServerFolder(Folder).Text(),
        QStringLiteral("rm -f -- ") + HostPaths::ServiceScript(ID).Text(),
        QStringLiteral("exit 0"),
    });
}

// Start, as one locked command: the service script of ID runs only while it
// exists and the catalogue holds an entry of ID. The script runs without the
// lock's descriptor, so that neither tmux's server nor the game holds the
// lock.
QString StartCommand(const QString& ID) {
    const QString has =
        QStringLiteral(
            "!/^#/ && NF >= 3 && $2 == ENVIRON[\"id\"] { f = 1 } END { exit f ? 0 : %1 }")
            .arg(Exit(NoSuchServerExit));
    return Lines({
        CatalogueVariable(),
        QStringLiteral("[ -f ") + HostPaths::ServiceScript(ID).Text() +
            QStringLiteral(" ] && [ -e \"$c\" ] || exit ") + Exit(NoSuchServerExit),
        CatalogueAwk(ID, QString(), has) + QStringLiteral(" || exit $?"),
        HostPaths::ServiceScript(ID).Text() + QStringLiteral(" 9>&-"),
    });
}

}  // namespace

// ---- pure parts ----

QString TServerLifecycle::CleanServerID(const QString& Text) {
    QString id = Text;
    id.replace(QLatin1Char(' '), QLatin1Char('-'));
    for (QChar& c : id)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = c.toLower();
    return id;
}

QString TServerLifecycle::CleanFolderName(const QString& Text) {
    QString folder = Text;
    return folder.replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString TServerLifecycle::CleanRenamedID(const QString& Text) {
    return Text.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString TServerLifecycle::NameProblem(const QString& Name) {
    if (Name.isEmpty()) return QStringLiteral("A server needs a name.");
    if (Name.contains(QLatin1Char(',')) || Name.contains(QLatin1Char('\n')) ||
        Name.contains(QLatin1Char('\r')) || Name.startsWith(QLatin1Char('#')))
        return QStringLiteral(
            "A server name may not hold a comma or a line break, nor start with \"#\".");
    return {};
}

QString TServerLifecycle::IDProblem(const QString& ID) {
    if (ID.isEmpty()) return QStringLiteral("A server needs an ID.");
    for (const QChar c : ID)
        if (!IsAsciiLetterOrDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return QStringLiteral(
                "A server ID may hold only the letters a to z, the digits 0 to 9, \"-\" and "
                "\"_\".");
    return {};
}

QString TServerLifecycle::FolderProblem(const QString& Folder) {
    if (Folder.isEmpty()) return QStringLiteral("A server needs a folder name.");
    bool plain = !Folder.startsWith(QLatin1Char('.'));
    for (const QChar c : Folder)
        if (!IsAsciiLetterOrDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            plain = false;
    if (plain) return {};
    return QStringLiteral(
        "A folder name may hold only the letters a to z and A to Z, the digits 0 to 9, \"-\", "
        "\"_\" and \".\", and may not start with \".\".");
}

bool TServerLifecycle::IsValid(const QString& Name, const QString& ID, const QString& Folder) {
    return NameProblem(Name).isEmpty() && IDProblem(ID).isEmpty() &&
           FolderProblem(Folder).isEmpty();
}

bool TServerLifecycle::IsPlainFolder(const QString& Folder) {
    if (Folder.isEmpty() || Folder == QStringLiteral(".") || Folder == QStringLiteral(".."))
        return false;
    for (const QChar c : Folder)
        if (c == QLatin1Char('/') || c.unicode() < 0x20) return false;
    return true;
}

bool TServerLifecycle::IDTaken(const TServerState& State, const QString& ID) {
    for (const TServer& s : State.Servers)
        if (StoredField(s, 1) == ID) return true;
    return false;
}

bool TServerLifecycle::FolderTaken(const TServerState& State, const QString& Folder) {
    for (const TServer& s : State.Servers)
        if (StoredField(s, 2) == Folder) return true;
    return false;
}

// ---- helpers ----

void TServerLifecycle::ShowInformation() {
    if (Hooks.ShowServerInformation) Hooks.ShowServerInformation();
}

void TServerLifecycle::Reload() {
    if (Hooks.ReloadServers) Hooks.ReloadServers();
}

bool TServerLifecycle::SaveCatalogue() {
    if (FCatalogue.SaveServerCatalogue()) return true;
    LastError = FCatalogue.LastError;
    FPrompts.ShowMessage(QStringLiteral("Server catalogue"), FCatalogue.LastError, TMsgKind::Error);
    Reload();
    return false;
}

bool TServerLifecycle::WriteScript(const QString& ID, const QString& Folder, QString& Why) {
    const THostPath script = HostPaths::ServiceScript(ID);
    // The copy keeps the template's mode, so the script is executable.
    if (const TResult<> copied = FFiles.CopyFile(HostPaths::TemplateScript, script); !copied) {
        Why = QStringLiteral("The service script template %1 could not be copied: %2")
                  .arg(HostPaths::TemplateScript.Text(), copied.Error().trimmed());
        return false;
    }
    const std::optional<QString> text = FormatText(FTransfer.LoadFileText(script), {ID, Folder});
    if (!text) {
        Why = QStringLiteral(
                  "The service script template %1 cannot be filled in: a percent sign in it is "
                  "neither a placeholder (%s) nor doubled (%%), or it has more placeholders than "
                  "the server ID and the folder name.")
                  .arg(HostPaths::TemplateScript.Text());
        return false;
    }
    if (!FTransfer.WriteFileText(script, *text)) {
        Why = QStringLiteral("The service script %1 could not be written: %2")
                  .arg(script.Text(), FTransfer.LastError.trimmed());
        return false;
    }
    return true;
}

// ---- start, stop, terminate ----

bool TServerLifecycle::StartServer(const QString& ID) {
    const TCommandResult r = FRunner.Execute(HostLock::Locked(StartCommand(ID)), {});
    FStartRefused = HostLock::Busy(r) || (!r.TransportFailed && r.ExitCode == NoSuchServerExit);
    if (r.Succeeded()) {
        LastError.clear();
        return true;
    }
    if (HostLock::Busy(r))
        LastError = HostLock::BusyText;
    else if (!r.TransportFailed && r.ExitCode == NoSuchServerExit)
        LastError =
            QStringLiteral("There is no server %1 on the host any more: it was deleted meanwhile.")
                .arg(ID);
    else
        LastError = r.ErrorText().trimmed();
    return false;
}

bool TServerLifecycle::Start() {
    FGuard.Require(TLifecycleRight::Start);
    if (!FState.HasSelection()) return false;
    const QString id = FState.CurrentServer().UXID;
    if (StartServer(id)) return true;
    // A script that failed says why on its own; a start refused before the
    // script ran says why here.
    FPrompts.ShowMessage(
        QStringLiteral("Could not start server"),
        FStartRefused ? LastError : QStringLiteral("There was an error starting the server"),
        TMsgKind::Warning);
    return false;
}

bool TServerLifecycle::Stop() {
    FGuard.Require(TLifecycleRight::Stop);
    if (!FState.HasSelection()) return false;
    const TServer s = FState.CurrentServer();
    if (!s.Running()) {
        LastError = QStringLiteral("The server %1 is not running.").arg(s.UXID);
        return false;
    }
    const TResult<> sent =
        SendConsoleCommand(FRunner, true, s.UXID, GameServer::StopCommand, Hooks.CaptureConsole);
    LastError = sent.Error();
    if (!sent)
        FPrompts.ShowMessage(QStringLiteral("Could not stop server"), sent.Error(),
                             TMsgKind::Warning);
    return sent.Ok();
}

bool TServerLifecycle::Terminate() {
    FGuard.Require(TLifecycleRight::Terminate);
    if (!FState.HasSelection()) return false;
    if (!FPrompts.AskYesNo(
            AreYouSure,
            QStringLiteral(
                "Are you sure you wish to terminate this server? Data could be corrupted")))
        return false;
    QString output;
    const bool killed = FRunner.RunCommand(Tmux::KillSessionCommand(FState.CurrentServer().UXID),
                                           output, true, false);
    LastError = killed ? QString() : output.trimmed();
    if (Hooks.BackgroundUpdate) Hooks.BackgroundUpdate();
    return killed;
}

// ---- create and clone ----

bool TServerLifecycle::New() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate()) return false;
    FSoftware.LoadSoftwareList();
    if (!Hooks.AskNewServer) return false;
    const std::optional<TNewServer> answer = Hooks.AskNewServer(FSoftware.SoftwareList);
    if (!answer) return false;
    return CreateServer(answer->Name, answer->ID, answer->Folder, answer->Software);
}

bool TServerLifecycle::CreateServer(const QString& AName, const QString& AID,
                                    const QString& AFolder, const QString& ASoftware) {
    LastError.clear();
    for (const QString& problem : {NameProblem(AName), IDProblem(AID), FolderProblem(AFolder)}) {
        if (problem.isEmpty()) continue;
        LastError = problem;
        FPrompts.ShowMessage(CouldNotCreate, problem, TMsgKind::Warning);
        return false;
    }
    if (IDTaken(FState, AID)) {
        LastError = QStringLiteral("The ID %1 is already used by another server.").arg(AID);
        return false;
    }
    if (FolderTaken(FState, AFolder)) {
        LastError = QStringLiteral("The folder %1 is already used by another server.").arg(AFolder);
        return false;
    }
    TServer entry;
    entry.Name = AName;
    entry.Version = TCatalogue::VersionFromSoftware(ASoftware);
    entry.Software = ASoftware;
    entry.Avalabile = true;
    entry.UXID = AID;
    entry.Folder = AFolder;
    if (!TCatalogue::Storable(entry)) {
        LastError = QStringLiteral(
                        "The software name %1 cannot be stored in the catalogue: it holds a "
                        "comma or a line feed.")
                        .arg(ASoftware);
        FPrompts.ShowMessage(CouldNotCreate, LastError, TMsgKind::Warning);
        return false;
    }
    // The template is filled here; the host command copies it (for its mode)
    // and writes the text into the copy.
    const std::optional<QString> text =
        FormatText(FTransfer.LoadFileText(HostPaths::TemplateScript), {AID, AFolder});
    if (!text) {
        LastError = QStringLiteral(
                        "The service script template %1 cannot be filled in: a percent sign in "
                        "it is neither a placeholder (%s) nor doubled (%%), or it has more "
                        "placeholders than the server ID and the folder name. Nothing was "
                        "created.")
                        .arg(HostPaths::TemplateScript.Text());
        FPrompts.ShowMessage(CouldNotCreate, LastError, TMsgKind::Error);
        return false;
    }
    // The ID and folder are checked again against the catalogue as it is on
    // the host now, and the folder, script and line made, in one locked
    // command: another client's creation comes before or after it whole.
    const QString line = TCatalogue::CatalogueText(QString(), {entry}).chopped(1);
    const TCommandResult r =
        FRunner.Execute(HostLock::Locked(CreateCommand(AID, AFolder, *text, line)), {});
    if (!r.Succeeded()) {
        const int code = r.TransportFailed ? -1 : r.ExitCode;
        const QString reason = r.ErrOutput.trimmed();
        const THostPath script = HostPaths::ServiceScript(AID);
        bool show = true;
        if (HostLock::Busy(r)) {
            LastError = HostLock::BusyText;
        } else if (code == IDTakenExit || code == FolderTakenExit) {
            // Taken meanwhile by another client: as when it was taken before.
            LastError = (code == IDTakenExit
                             ? QStringLiteral("The ID %1 is already used by another server.")
                             : QStringLiteral("The folder %1 is already used by another server."))
                            .arg(code == IDTakenExit ? AID : AFolder);
            show = false;
        } else if (code == FolderFailedExit) {
            LastError =
                QStringLiteral("The folder %1 could not be created: %2 Nothing was created.")
                    .arg(HostPaths::ServerFolder(AFolder).Text(), reason);
        } else if (code == TemplateFailedExit) {
            LastError = QStringLiteral(
                            "The service script template %1 could not be copied: %2 Nothing was "
                            "created.")
                            .arg(HostPaths::TemplateScript.Text(), reason);
        } else if (code == ScriptFailedExit) {
            LastError = QStringLiteral(
                            "The service script %1 could not be written: %2 Nothing was created.")
                            .arg(script.Text(), reason);
        } else if (code == CatalogueFailedExit) {
            LastError = QStringLiteral("cannot write %1: %2 Nothing was created.")
                            .arg(HostPaths::CatalogueFile.Text(), reason);
        } else {
            LastError = r.ErrorText().trimmed();
        }
        if (show) FPrompts.ShowMessage(CouldNotCreate, LastError, TMsgKind::Error);
        Reload();
        return false;
    }

    // The catalogue is read again before the software is installed, which
    // saves it: the client's copy has to be the host's, with the new line.
    FCatalogue.LoadServerCatalogue();
    const THostPath folder = HostPaths::ServerFolder(AFolder);
    for (const QString& name : {GameServer::EulaFile, GameServer::StartScript}) {
        if (FFiles.FileExists(HostPaths::ServerFile(AFolder, name))) continue;
        // The server is made even when a template cannot be copied.
        (void)FFiles.CopyIntoFolder(HostPaths::TemplatesFolder.Child(name), folder);
    }
    const int index = FState.SearchServerID(AID);
    if (index < 0 || !FSoftware.InstallSoftware(index, ASoftware))
        LastError = QStringLiteral(
                        "The server %1 was created, but its software %2 could not be "
                        "installed.")
                        .arg(AID, ASoftware);
    Reload();
    return true;
}

TServer TServerLifecycle::MakeCloneRecord(int Index) const {
    TServer clone = FState.Servers.at(Index);
    clone.Name += CloneSuffix;
    for (int n = 1;; ++n) {
        const QString id = clone.UXID + QString::number(n);
        if (!IDTaken(FState, id)) {
            clone.UXID = id;
            break;
        }
    }
    for (int n = 1;; ++n) {
        const QString folder = clone.Folder + QString::number(n);
        if (!FolderTaken(FState, folder)) {
            clone.Folder = folder;
            break;
        }
    }
    clone.SessionIndex = -1;
    clone.StoredLine.clear();
    return clone;
}

bool TServerLifecycle::Clone() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    return CloneServer(FState.SelectedServer);
}

bool TServerLifecycle::CloneConfig() {
    FGuard.Require(TLifecycleRight::Create);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    return CloneServerConfig(FState.SelectedServer);
}

bool TServerLifecycle::CloneServer(int ServerIndex) {
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size()) return false;
    const TServer source = FState.Servers[ServerIndex];
    const TServer clone = MakeCloneRecord(ServerIndex);
    if (!CreateServer(clone.Name, clone.UXID, clone.Folder, clone.Software)) return false;
    // A source folder with nothing to copy leaves the clone as created.
    (void)FFiles.CopyFolderContents(source.FolderPath(), clone.FolderPath());
    Reload();
    return true;
}

bool TServerLifecycle::CloneServerConfig(int ServerIndex) {
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size()) return false;
    const TServer clone = MakeCloneRecord(ServerIndex);
    return CreateServer(clone.Name, clone.UXID, clone.Folder, clone.Software);
}

// ---- delete ----

bool TServerLifecycle::Delete() {
    FGuard.Require(TLifecycleRight::Delete);
    if (!FGuard.Authenticate() || !FState.HasSelection()) return false;
    if (FPrompts.MessageBox(AreYouSure, QStringLiteral("Delete the ENTIRE server?"),
                            TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    return DeleteServer(FState.SelectedServer);
}

bool TServerLifecycle::DeleteServer(int ServerIndex) {
    LastError.clear();
    if (Hooks.PauseBackgroundWork) Hooks.PauseBackgroundWork();
    const auto leave = [this](const QString& Why) {
        LastError = Why;
        if (Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
        return false;
    };
    if (ServerIndex < 0 || ServerIndex >= FState.Servers.size())
        return leave(QStringLiteral("There is no such server."));
    // The running state is read afresh: removing the folder of a server that
    // someone started since the last refresh would pull it from under the game.
    try {
        FCatalogue.LoadSessions();
        FState.UpdateSessionIndexes();
    } catch (const Exception& e) {
        FPrompts.ShowMessage(QStringLiteral("Delete Server"), e.Message(), TMsgKind::Error);
        return leave(e.Message());
    }
    const TServer server = FState.Servers[ServerIndex];
    if (server.Running())
        return leave(QStringLiteral("The server %1 is running: stop it before deleting it.")
                         .arg(server.UXID));
    if (!server.StoredLine.isEmpty() || !IsPlainFolder(server.Folder) ||
        !IsValidServerID(server.UXID) || server.UXID.isEmpty()) {
        const QString why =
            QStringLiteral(
                "The server's folder name \"%1\" does not name one folder inside "
                "~/Servers/, so nothing was deleted: removing it could remove other "
                "servers' files.")
                .arg(server.Folder);
        FPrompts.ShowMessage(QStringLiteral("Delete Server"), why, TMsgKind::Error);
        return leave(why);
    }
    // The running check, the catalogue line and the files go in one locked
    // command: a start of this server from another client comes before it
    // (then it runs and stays) or after it (then there is nothing to start).
    const TCommandResult r =
        FRunner.Execute(HostLock::Locked(DeleteCommand(server.UXID, server.Folder)), {});
    if (!r.Succeeded()) {
        const int code = r.TransportFailed ? -1 : r.ExitCode;
        if (code == RunningExit) {
            Reload();
            if (!Hooks.ReloadServers && Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
            LastError = QStringLiteral("The server %1 is running: stop it before deleting it.")
                            .arg(server.UXID);
            return false;
        }
        if (HostLock::Busy(r))
            LastError = HostLock::BusyText;
        else if (code == NoSuchServerExit)
            LastError = QStringLiteral(
                            "There is no server %1 in the catalogue on the host any more: it was "
                            "deleted or changed meanwhile. Nothing was deleted.")
                            .arg(server.UXID);
        else
            LastError = QStringLiteral("cannot write %1: %2")
                            .arg(HostPaths::CatalogueFile.Text(), r.ErrorText().trimmed());
        FPrompts.ShowMessage(QStringLiteral("Delete Server"), LastError, TMsgKind::Error);
        Reload();
        if (!Hooks.ReloadServers && Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
        return false;
    }
    FState.Servers.removeAt(ServerIndex);
    // The catalogue the client holds has to be the host's again.
    if (!Hooks.ReloadServers) FCatalogue.LoadServerCatalogue();
    if (FState.SelectedServer >= FState.Servers.size()) FState.SelectedServer = -1;
    Reload();
    if (!Hooks.ReloadServers && Hooks.ResumeBackgroundWork) Hooks.ResumeBackgroundWork();
    return true;
}

// ---- renames ----

bool TServerLifecycle::ChangeServerName() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const std::optional<QString> text = FPrompts.InputBox(
        QStringLiteral("Change Server Name"), QStringLiteral("Please enter a server name"),
        FState.CurrentServer().Name);
    if (!text || text->isEmpty()) return false;
    if (const QString problem = NameProblem(*text); !problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(QStringLiteral("Could not change name"), problem, TMsgKind::Warning);
        return false;
    }
    FState.Servers[FState.SelectedServer].Name = *text;
    if (!SaveCatalogue()) return false;
    ShowInformation();
    return true;
}

bool TServerLifecycle::ChangeServerID() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    if (FGuard.RulesInForce())
        FPrompts.ShowMessage(
            QStringLiteral("Message"),
            QStringLiteral(
                "Changing this setting may not allow you to access the server anymore."));
    const TServer current = FState.CurrentServer();
    if (current.Running()) return false;
    const std::optional<QString> text =
        FPrompts.InputBox(QStringLiteral("Change Server ID"),
                          QStringLiteral("Please enter a new server ID"), current.UXID);
    if (!text || text->isEmpty()) return false;
    const QString id = CleanRenamedID(*text);
    const QString title = QStringLiteral("Could not change ID");
    if (const QString problem = IDProblem(id); !problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(title, problem, TMsgKind::Warning);
        return false;
    }
    if (IDTaken(FState, id)) {
        LastError = QStringLiteral("That ID is already used by another server");
        FPrompts.ShowMessage(title, LastError, TMsgKind::Information);
        return false;
    }
    FState.Servers[FState.SelectedServer].UXID = id;
    FState.UpdateSessionIndexes();
    if (!SaveCatalogue()) return false;
    (void)FFiles.DeleteFile(HostPaths::ServiceScript(current.UXID));  // rewritten next
    WriteServiceScript();
    ShowInformation();
    return true;
}

bool TServerLifecycle::ChangeFolderName() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const TServer current = FState.CurrentServer();
    if (current.Running()) return false;
    const std::optional<QString> text =
        FPrompts.InputBox(QStringLiteral("Change Server Folder Name"),
                          QStringLiteral("Please enter a new server folder name"), current.Folder);
    if (!text || text->isEmpty()) return false;
    const QString folder = CleanFolderName(*text);
    const QString title = QStringLiteral("Could not change Folder Name");
    QString problem = FolderProblem(folder);
    TMsgKind kind = TMsgKind::Warning;
    if (problem.isEmpty() && FolderTaken(FState, folder)) {
        problem = QStringLiteral("That Name is already used by another server");
        kind = TMsgKind::Information;
    } else if (problem.isEmpty() && FFiles.FolderExists(HostPaths::ServerFolder(folder))) {
        // mv would move the server's folder into that one.
        problem = QStringLiteral("A folder named %1 already exists in ~/Servers/.").arg(folder);
    }
    if (!problem.isEmpty()) {
        LastError = problem;
        FPrompts.ShowMessage(title, problem, kind);
        return false;
    }
    const THostPath from = current.FolderPath();
    const THostPath to = HostPaths::ServerFolder(folder);
    if (!FFiles.MoveFolder(from, to)) {
        LastError = QStringLiteral("The folder %1 could not be renamed.").arg(current.GetPath());
        FPrompts.ShowMessage(title, LastError, TMsgKind::Error);
        return false;
    }
    FState.Servers[FState.SelectedServer].Folder = folder;
    if (!FCatalogue.SaveServerCatalogue()) {
        // The catalogue still names the old folder: it keeps its name.
        (void)FFiles.MoveFolder(to, from);
        LastError = FCatalogue.LastError;
        FPrompts.ShowMessage(QStringLiteral("Server catalogue"), LastError, TMsgKind::Error);
        Reload();
        return false;
    }
    (void)FFiles.DeleteFile(HostPaths::ServiceScript(current.UXID));  // rewritten next
    WriteServiceScript();
    ShowInformation();
    return true;
}

bool TServerLifecycle::WriteServiceScript() {
    if (!FState.HasSelection()) return false;
    const TServer s = FState.CurrentServer();
    QString why;
    if (WriteScript(s.UXID, s.Folder, why)) return true;
    LastError = why;
    FPrompts.ShowMessage(QStringLiteral("Service script"), why, TMsgKind::Error);
    return false;
}

// ---- picture ----

bool TServerLifecycle::LoadNewPicture() {
    FGuard.Require(TLifecycleRight::EditInfo);
    if (!FState.HasSelection()) return false;
    const QStringList files = FPrompts.OpenFiles(QStringLiteral("Load new picture"),
                                                 QStringLiteral("PNG pictures (*.png)"), false);
    if (files.isEmpty()) return false;
    QFile file(files.first());
    QImage image;
    if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll(), "PNG")) {
        FPrompts.ShowMessage(ImageError,
                             QStringLiteral("The server icon must be a valid PNG file."),
                             TMsgKind::Warning);
        return false;
    }
    if (image.width() != GameServer::IconSize || image.height() != GameServer::IconSize) {
        FPrompts.ShowMessage(ImageError,
                             QStringLiteral("The server icon must be a 64x64 png file."),
                             TMsgKind::Warning);
        return false;
    }
    if (FTransfer.Upload(files.first(),
                         FState.CurrentServer().FolderPath().Child(GameServer::IconFile))) {
        Reload();
        return true;
    }
    FPrompts.ShowMessage(ImageError, QStringLiteral("Could not upload server icon."),
                         TMsgKind::Warning);
    return false;
}

}  // namespace korvath
