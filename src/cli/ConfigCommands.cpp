/*
 * Implements the config command. With only a server ID it prints server.properties. With KEY=VALUE
 * arguments it sets those keys through TConfigEditor and saves the file. ArgumentsError rejects
 * any setting ParseConfigSetting refuses. RunOnServer parses the settings again without looking at
 * the result, so the two must accept the same input.
 */
#include "cli/ConfigCommands.h"

#include <optional>

#include "access/AccessChecks.h"
#include "access/AccessTable.h"
#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "config/ConfigEditor.h"
#include "host/HexTransfer.h"

namespace korvath::cli {

// Splits at the first "=", so "motd=a=b" gives key "motd" and value "a=b", which is refused.
// Setting is filled even when a later check fails. The line-break check looks at the whole
// argument, key and value alike. An empty optional means the setting is accepted.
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

class TConfigCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (Args.isEmpty()) return QStringLiteral("config takes a server ID");
        if (Args.first().isEmpty()) return QStringLiteral("config takes a server ID");
        TPropertyPair setting;
        // Arguments after the ID are the settings; each is checked in order and the first error is
        // returned.
        for (qsizetype i = 1; i < Args.size(); ++i)
            if (const std::optional<QString> error = ParseConfigSetting(Args[i], setting))
                return *error;
        return {};
    }
    std::optional<TPageRight> PageRight() const override {
        return TPageRight{TServPageAccess::Configuration,
                          QStringLiteral("You have not been given access to the Config Editor.")};
    }

    int RunOnServer(TClientSession& Session, const QStringList& Args) override {
        THexTransfer& transfer = Session.Transfer;
        TServerState& state = Session.Servers;
        TConfigEditor editor(transfer, state);
        // Only an ID: the rows are printed in the order the editor holds them.
        if (Args.size() == 1) {
            if (!editor.LoadConfigEditor()) return Failure(editor.LoadError());
            QString out;
            for (const TPropertyPair& row : editor.Rows())
                out += row.Key + QLatin1Char('=') + row.Value + QLatin1Char('\n');
            PrintOut(out);
            return ExitOk;
        }

        RequireAccess(Session.Access.UserAccess, state, Prompts, TGuardedAction::SaveConfiguration);
        // Refused before loading, so nothing is read or written for a running server.
        if (state.CurrentServer().Running()) return Failure(ConfigReadOnlyText);
        if (!editor.LoadConfigEditor()) return Failure(editor.LoadError());
        // Checked before any value is set, so a file that saving would rewrite differently is left
        // as it is.
        if (!TConfigEditor::SaveKeepsLines(editor.LoadedLines()))
            return Failure(QStringLiteral(
                "server.properties holds lines that saving would drop or move (a second \"=\", "
                "a line without \"=\", an empty line, a repeated key or a comment after a "
                "setting); nothing was changed"));
        for (qsizetype i = 1; i < Args.size(); ++i) {
            TPropertyPair setting;
            // The result is not checked here; ArgumentsError applies the same parse.
            ParseConfigSetting(Args[i], setting);
            editor.SetConfigValue(setting.Key, setting.Value);
        }
        const TResult<TWriteOutcome> saved = editor.SaveServerProperties();
        if (!saved)
            return Failure(QStringLiteral("cannot write server.properties: ") + editor.LastError);
        // The file differs from the one loaded, so the save reports it and the command can be run
        // again.
        if (*saved == TWriteOutcome::ChangedSinceRead)
            return Failure(ConfigChangedText + QStringLiteral(" Run the command again."));
        return ExitOk;
    }
};

// Both entries share the word "config" and the class. FindCommand makes the command from the first
// entry, and RunOnServer tells the two forms apart by the argument count. CommandHelp shows both.
const TCommandInfo Commands[] = {
    {"config", "config ID",
     "print the settings of the server's server.properties in\n"
     "file order, one key=value line each",
     MakeCommand<TConfigCommand>},
    {"config", "config ID KEY=VALUE...",
     "set these settings as the Config Editor's Save writes\n"
     "them (keys the file lacks are added at the end); refused\n"
     "while the server runs, and when the file holds lines\n"
     "that saving would drop or move",
     MakeCommand<TConfigCommand>},
};

}  // namespace

std::span<const TCommandInfo> ConfigCommands() {
    return Commands;
}

}  // namespace korvath::cli
