#include "cli/ConfigCommands.h"

#include <optional>

#include "access/AccessChecks.h"
#include "access/AccessTable.h"
#include "cli/CliOutput.h"
#include "config/ConfigEditor.h"
#include "host/HexTransfer.h"
#include "servers/Catalogue.h"
#include "ssh/Exception.h"

namespace korvath::cli {

std::optional<QString> ParseConfigSetting(const QString& Arg, TPropertyPair& Setting) {
    const qsizetype equals = Arg.indexOf(QLatin1Char('='));
    if (equals < 0) return QStringLiteral("a setting is written KEY=VALUE: ") + Arg;
    Setting = {Arg.left(equals), Arg.mid(equals + 1)};
    if (Setting.Key.isEmpty()) return QStringLiteral("a setting needs a key: ") + Arg;
    if (Setting.Key.startsWith(QLatin1Char('#')))
        return QStringLiteral("a key cannot start with #: ") + Arg;
    if (Arg.contains(QLatin1Char('\n')) || Arg.contains(QLatin1Char('\r')))
        return QStringLiteral("a setting cannot hold a line break: ") + Setting.Key;
    if (Setting.Value.contains(QLatin1Char('=')))
        return QStringLiteral(
                   "a value cannot hold \"=\" (the file keeps only the text before "
                   "it): ") +
               Setting.Key;
    return std::nullopt;
}

namespace {

class TConfigCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (Args.isEmpty()) return QStringLiteral("config takes a server ID");
        if (Args.first().isEmpty()) return QStringLiteral("config takes a server ID");
        TPropertyPair setting;
        for (qsizetype i = 1; i < Args.size(); ++i)
            if (const std::optional<QString> error = ParseConfigSetting(Args[i], setting))
                return *error;
        return {};
    }

    int RunSignedIn(TSignedIn& Host, const QStringList& Args) override {
        THexTransfer transfer(Host.Runner);
        transfer.UserID = [userID = Host.UserID] { return userID; };
        TServerState state;
        TCatalogue catalogue(Host.Runner, transfer, state);
        TAccess& access = Host.UserAccess;
        catalogue.ViewAllowed = [&access](const QString& ID) {
            return access.ServerPermissions(ID).ViewServer;
        };
        catalogue.LoadIcons = false;
        // The session list and the catalogue in one command.
        std::optional<QString> sessionsError;
        catalogue.LoadServerList(
            [&sessionsError](const Exception& Error) { sessionsError = Error.Message(); });
        if (sessionsError) return Failure(*sessionsError);
        if (!catalogue.LastError.isEmpty()) return Failure(catalogue.LastError);

        const QString& id = Args.first();
        state.SelectedServer = state.SearchServerID(id);
        if (state.SelectedServer < 0) return Failure(QStringLiteral("no server has the ID ") + id);
        TCliPrompts prompts;
        // A server hidden from the user is a placeholder, as in the server list.
        if (!state.CurrentServer().Avalabile)
            AccessError(prompts, RefusalMessage(TGuardedAction::SelectServer));
        if (!HasPageAccess(access, state, TServPageAccess::Configuration))
            AccessError(prompts,
                        QStringLiteral("You have not been given access to the Config Editor."));

        TConfigEditor editor(transfer, state);
        if (Args.size() == 1) {
            editor.LoadConfigEditor();
            QString out;
            for (const TPropertyPair& row : editor.Rows())
                out += row.Key + QLatin1Char('=') + row.Value + QLatin1Char('\n');
            PrintOut(out);
            return ExitOk;
        }

        RequireAccess(access, state, prompts, TGuardedAction::SaveConfiguration);
        if (state.CurrentServer().Running()) return Failure(ConfigReadOnlyText);
        TServerProperties file(transfer, state);
        const QStringList lines = file.ReadPropertiesLines();
        if (!TConfigEditor::SaveKeepsLines(lines))
            return Failure(QStringLiteral(
                "server.properties holds lines that saving would drop or move (a second \"=\", "
                "a line without \"=\", an empty line, a repeated key or a comment after a "
                "setting); nothing was changed"));
        editor.LoadLines(lines);
        for (qsizetype i = 1; i < Args.size(); ++i) {
            TPropertyPair setting;
            ParseConfigSetting(Args[i], setting);
            editor.SetConfigValue(setting.Key, setting.Value);
        }
        if (!editor.SaveServerProperties())
            return Failure(QStringLiteral("cannot write server.properties: ") + editor.LastError);
        return ExitOk;
    }
};

}  // namespace

std::unique_ptr<TCliCommand> ConfigCommand(const QString& Command) {
    if (Command == QStringLiteral("config")) return std::make_unique<TConfigCommand>();
    return nullptr;
}

}  // namespace korvath::cli
