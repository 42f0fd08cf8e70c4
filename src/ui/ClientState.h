#pragma once

#include <memory>
#include <optional>

#include "access/AccessState.h"
#include "access/ActionGuard.h"
#include "config/ServerProperties.h"
#include "host/CommandRunner.h"
#include "host/HexTransfer.h"
#include "servers/Catalogue.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerRecords.h"
#include "servers/ServerSoftware.h"

namespace korvath::ui {

// The program's shared state: the connection and its runner, the file
// transfer, the sign-in and access state, and the server records. Owned by the
// application and passed by reference to the windows.
struct TClientState {
    TCommandRunner Runner;
    THexTransfer Transfer{Runner};
    TAccessState Access;
    TServerState Servers;
    TCatalogue Catalogue{Runner, Transfer, Servers};
    // The lifecycle and software actions with their rights checks; made by
    // whoever wires the client (they need its prompts and its Security Login).
    std::unique_ptr<TActionGuard> Guard;
    std::unique_ptr<TServerSoftware> Software;
    std::unique_ptr<TServerLifecycle> Lifecycle;
    // The selected server's properties read ahead by the background pass's
    // command, for the information page it refreshes; the page takes it, and
    // reads the file itself when there is none for the server it shows.
    std::optional<TPropertiesRead> PropertiesAhead;

    TClientState() {
        Transfer.UserID = [this] { return Access.UserAccess.UserID; };
        Catalogue.ViewAllowed = [this](const QString& ID) {
            return Access.UserAccess.ServerPermissions(ID).ViewServer;
        };
    }
    TClientState(const TClientState&) = delete;
    TClientState& operator=(const TClientState&) = delete;
};

}  // namespace korvath::ui
