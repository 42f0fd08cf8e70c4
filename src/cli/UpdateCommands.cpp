#include <QCoreApplication>
#include <memory>

#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

namespace korvath::cli {

namespace {

// Asks the update service for the current version; prints it and its download
// address when it is newer than this program. Never downloads anything.
class TUpdateCheckCommand final : public TCliCommand {
public:
    int Run(const QStringList& Args, const TConnectOptions& Options) override {
        (void)Options;
        if (!Args.isEmpty()) return UsageError(QStringLiteral("update check takes no arguments"));
        auto service = std::make_unique<TUpdateService>();
        const TResult<> queried = service->QueryLatestVersionAndWait(UserCheckTimeout);
        const TUpdateAnswer answer = service->LatestAnswer();
        // The network's objects go before the program ends, not at its exit.
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!queried) return Failure(queried.Error());
        if (!IsNewer(answer.Version, AppVersion)) return ExitOk;
        QString line = VersionText(answer.Version);
        if (const std::optional<QString> url = answer.UpdateUrl()) line += QLatin1Char('\t') + *url;
        PrintOut(line + QLatin1Char('\n'));
        return ExitOk;
    }
};

std::unique_ptr<TCliCommand> MakeUpdateCommand(QStringList& Args) {
    if (Args.isEmpty() || Args.first() != QStringLiteral("check")) return nullptr;
    Args.removeFirst();
    return std::make_unique<TUpdateCheckCommand>();
}

const TCommandInfo Commands[] = {
    {"update", "update check",
     "ask the update service for the current version; prints\n"
     "VERSION<TAB>DOWNLOAD-ADDRESS when it is newer than this\n"
     "program, nothing otherwise (exit 0 either way, 1 when\n"
     "the service fails); downloads nothing.\n"
     "KORVATH_UPDATE_ENDPOINT names another service",
     MakeUpdateCommand},
};

}  // namespace

std::span<const TCommandInfo> UpdateCommands() {
    return Commands;
}

}  // namespace korvath::cli
