#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "access/AccessState.h"
#include "access/ActionGuard.h"
#include "config/ServerProperties.h"
#include "host/CommandRunner.h"
#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "servers/Catalogue.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerRecords.h"
#include "servers/ServerSoftware.h"
#include "ssh/Exception.h"
#include "ssh/Result.h"

namespace korvath {

// What a signed-in client works with, the windows and the command line alike:
// the connection and its runner, the file transfer, the sign-in and access
// state, the server records with their catalogue, and the lifecycle and
// software actions with their rights checks. The view rights of the catalogue
// and the name of the transfer's temporary files come from the signed-in
// user's rules, wired here once.
class TClientSession final {
public:
    TClientSession();
    ~TClientSession();
    TClientSession(const TClientSession&) = delete;
    TClientSession& operator=(const TClientSession&) = delete;

    TCommandRunner Runner;
    THexTransfer Transfer{Runner};
    TAccessState Access;
    TServerState Servers;
    TCatalogue Catalogue{Runner, Transfer, Servers};
    // The lifecycle and software actions; made by WireActions, since they
    // need the client's prompts and its administrator confirmation.
    std::unique_ptr<TActionGuard> Guard;
    std::unique_ptr<TServerSoftware> Software;
    std::unique_ptr<TServerLifecycle> Lifecycle;
    // The selected server's properties read ahead by the background pass's
    // command, for the information page it refreshes; the page takes it, and
    // reads the file itself when there is none for the server it shows.
    std::optional<TPropertiesRead> PropertiesAhead;

    // Makes the rights guard, the software store and the lifecycle over these
    // prompts; AdminConfirm is the client's administrator confirmation.
    void WireActions(IPrompts& Prompts, std::function<bool()> AdminConfirm);
    // Drops what WireActions made (before the prompts it uses go away).
    void ReleaseActions();

    // The session list and the catalogue, read in one command. A session list
    // that cannot be read goes to SessionsFailed and the catalogue still
    // loads, with the last known running states.
    void LoadServers(const std::function<void(const Exception& Error)>& SessionsFailed);
    // The same for a client that needs both: fails with the reason when the
    // session list or the catalogue could not be read.
    TResult<> LoadServers();

    // Selects the entry at Index of the server list, as picking it in the list
    // does; refused, leaving the selection as it was, for a server the user
    // may not view. An Index outside the list selects nothing and fails.
    TResult<> SelectServer(int Index);
    // Selects the server with this ID through SelectServer; fails with
    // NoServerText when the catalogue has no server of that ID the user may see.
    TResult<> SelectServerID(const QString& ID);
    static QString NoServerText(const QString& ID);
};

}  // namespace korvath
