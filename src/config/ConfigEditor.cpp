/*
 * Edits a server's server.properties through a list of key/value rows and a fixed set of friendly
 * panels. LoadConfigEditor reads the file into FLoaded and the rows. SyncFriendlyWidgets turns the
 * rows into panel states and records how each list choice was written. The Set functions change
 * rows and enable saving. Save checks access and asks for confirmation; SaveServerProperties then
 * builds the bytes with PropertiesBytes and writes them only if the file is still what was read.
 * If the file changed, the editor reloads and the edit is lost.
 */
#include "config/ConfigEditor.h"

#include <array>

#include "access/AccessChecks.h"
#include "access/AccessTable.h"
#include "host/HostPaths.h"
#include "servers/GameServerContract.h"

namespace korvath {

namespace {

using W = TConfigWidget;

// Each entry pairs the text a choice is matched by with the name written back; here both are the
// same.
constexpr std::array<TConfigListEntry, 4> Gamemodes{{
    {"survival", "survival"},
    {"creative", "creative"},
    {"adventure", "adventure"},
    {"spectator", "spectator"},
}};

// The first entry is shown as the list has always shown it, but the game
// reads and writes "peaceful": a file saying either selects it, and choosing
// it writes the game's word.
constexpr std::array<TConfigListEntry, 4> Difficulties{{
    {"peacefull", "peaceful"},
    {"easy", "easy"},
    {"normal", "normal"},
    {"hard", "hard"},
}};

constexpr std::array<TConfigListEntry, 4> WorldTypes{{
    {"default", "default"},
    {"flat", "flat"},
    {"amplified", "amplified"},
    {"largeBiomes", "largeBiomes"},
}};

// Helpers for the common panel shapes; fields they do not list keep their defaults. Switch passes
// OnMeansFalse for panels whose on state writes false.
constexpr TConfigPanel Number(const char* Title, const char* Key, int Minimum, int Maximum) {
    return {Title, Key, W::Number, true, Minimum, Maximum};
}
constexpr TConfigPanel Switch(const char* Title, const char* Key, bool OnMeansFalse = false) {
    return {Title, Key, W::Switch, false, 0, 0, {}, "", OnMeansFalse};
}
constexpr TConfigPanel Text(const char* Title, const char* Key, const char* Preset = "") {
    return {Title, Key, W::Text, false, 0, 0, {}, Preset};
}

// The order here is the order of ConfigPanels and of the states SyncFriendlyWidgets returns, so
// index i means the same panel in both. Server Port is built directly, without the Number helper's
// range.
const std::array<TConfigPanel, 31> Panels{{
    Number("Player Slots", "max-players", 0, 1000),
    {"Gamemode", "gamemode", W::FixedList, false, 0, 0, Gamemodes},
    {"Difficulty", "difficulty", W::FixedList, false, 0, 0, Difficulties},
    Switch("Whitelist", "white-list"),
    Switch("Enforce Whitelist", "enforce-whitelist"),
    // A cracked server lets in players whose accounts it does not check
    // online: on is online-mode=false.
    Switch("Cracked", "online-mode", true),
    Switch("PVP", "pvp"),
    Switch("Enable Command-Blocks", "enable-command-block"),
    Switch("Enable Flying", "allow-flight"),
    Switch("Animals", "spawn-animals"),
    Switch("Monster", "spawn-monsters"),
    Switch("Villagers", "spawn-npcs"),
    Switch("Enable Nether", "allow-nether"),
    Switch("Force Gamemode", "force-gamemode"),
    Text("Generator", "generator-settings"),
    Switch("Hardcore", "hardcore"),
    Switch("Broadcast console to OPs", "broadcast-console-to-ops"),
    Number("Spawn Protection", "spawn-protection", 0, 1000),
    Number("Render Distance", "view-distance", 1, 64),
    Number("Simulation Distance", "simulation-distance", 3, 20),
    Number("Max build height", "max-build-height", 1, 16384),
    Number("OP perms level", "op-permission-level", 1, 4),
    Number("Max tick time", "max-tick-time", 1, 16384),
    Number("Max world size", "max-world-size", 1, 29999984),
    // The game's name of the world folder; no other panel edits it.
    Text("World name", "level-name", "world"),
    Text("Message of the Day", "motd"),
    Text("Seed", "level-seed"),
    {"World Type", "level-type", W::EditableList, false, 0, 0, WorldTypes},
    {"Server Port", "server-port", W::Number, false, 0, 0},
    Switch("Require Resource Pack", "require-resource-pack"),
    Text("Resource Pack", "resource-pack"),
}};

const QString True = QStringLiteral("true");
const QString False = QStringLiteral("false");

}  // namespace

std::span<const TConfigPanel> ConfigPanels() {
    return Panels;
}

// A case-insensitive "true", "1" or "-1" reads as on. Everything else, including "yes", "0" and an
// empty value, reads as off.
bool ReadConfigSwitch(const QString& Value) {
    return Value.compare(True, Qt::CaseInsensitive) == 0 || Value == QStringLiteral("1") ||
           Value == QStringLiteral("-1");
}

// Base 10 only; text that is not an int, or does not fit in one, gives no value.
std::optional<int> ReadConfigNumber(const QString& Value) {
    bool ok = false;
    const int number = Value.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

// A number is taken as an index and flagged AsNumber: for difficulty, "2" gives {2, true} (normal)
// and "9" gives {-1, true}. Otherwise the text is matched case-insensitively against both the
// shown text and the written name, so "peacefull" and "Peaceful" both give {0, false}. No match
// gives {-1, false}.
TConfigChoice ReadConfigChoice(const TConfigPanel& Panel, const QString& Value) {
    const int count = static_cast<int>(Panel.Entries.size());
    if (const std::optional<int> index = ReadConfigNumber(Value))
        return {*index >= 0 && *index < count ? *index : -1, true};
    for (int i = 0; i < count; ++i) {
        const TConfigListEntry& entry = Panel.Entries[static_cast<size_t>(i)];
        if (Value.compare(QString::fromUtf8(entry.Text), Qt::CaseInsensitive) == 0 ||
            Value.compare(QString::fromUtf8(entry.Name), Qt::CaseInsensitive) == 0)
            return {i, false};
    }
    return {-1, false};
}

// Writes the choice back in the form the file used. A numeric choice is written as its index with
// no range check, e.g. "3" for hard. A named choice is written as the entry's name, or as an empty
// string when the index is out of range.
QString ConfigChoiceValue(const TConfigPanel& Panel, int Index, bool AsNumber) {
    if (AsNumber) return QString::number(Index);
    if (Index < 0 || Index >= static_cast<int>(Panel.Entries.size())) return {};
    return QString::fromUtf8(Panel.Entries[static_cast<size_t>(Index)].Name);
}

// A linear search that returns the first matching row. Keys stay unique because GridRows merges
// repeats and SetConfigValue only appends keys that are absent.
int TConfigEditor::RowOf(const QString& Key) const {
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].Key == Key) return i;
    return -1;
}

// Separates a missing key (no value) from a key set to an empty string.
std::optional<QString> TConfigEditor::Value(const QString& Key) const {
    const int row = RowOf(Key);
    if (row < 0) return std::nullopt;
    return FRows[row].Value;
}

void TConfigEditor::ClearConfigGrid() {
    FRows.clear();
}

// One row per key, placed where the key first appears and holding the value of its last line:
// "a=1", "b=2", "a=3" give the rows a=3, b=2.
TPropertyPairs TConfigEditor::GridRows(const QStringList& Lines) {
    TPropertyPairs rows;
    QHash<QString, qsizetype> rowOf;
    for (const TPropertyPair& pair : ParsePropertiesLines(Lines)) {
        const auto found = rowOf.constFind(pair.Key);
        if (found != rowOf.constEnd()) {
            rows[*found].Value = pair.Value;
        } else {
            rowOf.insert(pair.Key, rows.size());
            rows.append(pair);
        }
    }
    return rows;
}

void TConfigEditor::LoadLines(const QStringList& Lines) {
    FRows = GridRows(Lines);
}

// Clears everything first, so a failed read leaves no rows, no loaded bytes and saving disabled;
// SaveServerProperties then reports FLoadError.
bool TConfigEditor::LoadConfigEditor() {
    FSaveEnabled = false;
    FRows.clear();
    FLoaded.reset();
    FLoadError.clear();
    TServerProperties file(FTransfer, FState);
    TResult<std::optional<QByteArray>> read = file.ReadPropertiesFile();
    if (!read) {
        FLoadError = QStringLiteral("cannot read server.properties: ") + read.Error();
        return false;
    }
    // FLoaded keeps the exact bytes read, and they are used later as the expected content when
    // writing.
    FLoaded = std::move(read).Value();
    LoadLines(LoadedLines());
    return true;
}

QStringList TConfigEditor::LoadedLines() const {
    // No load, a read that gave no bytes, and an empty file all give no lines. A final newline
    // leaves an empty last line.
    if (!FLoaded || !*FLoaded || (*FLoaded)->isEmpty()) return {};
    return QString::fromUtf8(**FLoaded).split(QLatin1Char('\n'));
}

QVector<TConfigPanelState> TConfigEditor::SyncFriendlyWidgets() {
    QVector<TConfigPanelState> states;
    states.reserve(static_cast<qsizetype>(Panels.size()));
    // Refilled on each sync from FixedList panels only. SetPanelChoice reads it and falls back to
    // names for a key that was never synced.
    FChoiceAsNumber.clear();
    for (const TConfigPanel& panel : Panels) {
        TConfigPanelState state;
        const std::optional<QString> value = Value(panel.KeyText());
        // A panel whose key is absent from the rows keeps a default state.
        if (value) {
            state.Visible = true;
            state.Value = *value;
            switch (panel.Widget) {
                case W::Number:
                    state.Number = ReadConfigNumber(*value);
                    break;
                case W::Switch:
                    // Inverted panels flip the reading: for Cracked, online-mode=false reads as
                    // off and so gives On true.
                    state.On = ReadConfigSwitch(*value) != panel.OnMeansFalse;
                    break;
                case W::FixedList:
                    state.Choice = ReadConfigChoice(panel, *value);
                    FChoiceAsNumber.insert(panel.KeyText(), state.Choice.AsNumber);
                    break;
                case W::Text:
                case W::EditableList:
                    break;
            }
        }
        states.append(state);
    }
    return states;
}

// Replaces an existing row in place, or else appends a new row at the end. Either way saving is
// enabled and the row index is returned.
int TConfigEditor::SetConfigValue(const QString& Key, const QString& Text) {
    int row = RowOf(Key);
    if (row >= 0) {
        FRows[row].Value = Text;
    } else {
        FRows.append({Key, Text});
        row = static_cast<int>(FRows.size() - 1);
    }
    FSaveEnabled = true;
    return row;
}

int TConfigEditor::SetConfigBool(const QString& Key, bool On) {
    return SetConfigValue(Key, On ? True : False);
}

int TConfigEditor::SetConfigInt(const QString& Key, int Number) {
    return SetConfigValue(Key, QString::number(Number));
}

int TConfigEditor::SetPanelSwitch(const TConfigPanel& Panel, bool On) {
    // Switching Cracked on writes online-mode=false.
    return SetConfigBool(Panel.KeyText(), On != Panel.OnMeansFalse);
}

int TConfigEditor::SetPanelChoice(const TConfigPanel& Panel, int Index) {
    const QString key = Panel.KeyText();
    const bool asNumber = FChoiceAsNumber.value(key, false);
    return SetConfigValue(key, ConfigChoiceValue(Panel, Index, asNumber));
}

// Rebuilds the text with all comment lines first, in file order, then one key=value line per row.
// Blank lines and the places of the comments are not kept.
QString TConfigEditor::PropertiesText(const QStringList& CurrentLines, const TPropertyPairs& Rows) {
    QString text;
    for (const QString& line : CurrentLines)
        if (line.startsWith(QLatin1Char('#'))) text += line + QLatin1Char('\n');
    for (const TPropertyPair& row : Rows)
        text += row.Key + QLatin1Char('=') + row.Value + QLatin1Char('\n');
    return text;
}

// True when a load followed by a save with no edits would give the same text. "#c", "a=1" passes,
// but "a=1", "#c" does not, because comments move to the top.
bool TConfigEditor::SaveKeepsLines(const QStringList& Lines) {
    QString text = Lines.join(QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return PropertiesText(Lines, GridRows(Lines)) == text;
}

TResult<QByteArray> TConfigEditor::PropertiesBytes(const QByteArray& Current,
                                                   const TPropertyPairs& Rows) {
    // An empty file gives no lines. Otherwise a trailing newline leaves an empty last element,
    // which is neither a comment nor a setting.
    const QList<QByteArray> raw = Current.isEmpty() ? QList<QByteArray>() : Current.split('\n');
    QStringList lines;
    lines.reserve(raw.size());
    // The line each key's row takes its value from: the last that sets it.
    QHash<QString, qsizetype> source;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        lines.append(QString::fromUtf8(raw[i]));
        const QString& line = lines.back();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key is the text before the first '='. Later lines overwrite earlier ones in the map.
        if (equals >= 0) source.insert(line.left(equals), i);
    }
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (lines[i].startsWith(QLatin1Char('#'))) out += raw[i] + '\n';
    for (const TPropertyPair& row : Rows) {
        const QString text = row.Key + QLatin1Char('=') + row.Value;
        const auto from = source.constFind(row.Key);
        if (from != source.constEnd()) {
            const qsizetype i = *from;
            // An unchanged setting is copied byte for byte, so bytes that do not decode as UTF-8
            // survive as long as their line is not edited.
            if (lines[i] == text) {
                out += raw[i] + '\n';
                continue;
            }
            // Not UTF-8: its text does not give its bytes back.
            if (lines[i].toUtf8() != raw[i])
                return Fail(QStringLiteral("line %1 of server.properties (%2) holds bytes that are "
                                           "not UTF-8, which saving the change would alter; "
                                           "nothing was saved")
                                .arg(i + 1)
                                .arg(row.Key));
        }
        // Changed settings whose source line round-trips, and keys new to the file, are written as
        // UTF-8 text.
        out += text.toUtf8() + '\n';
    }
    return out;
}

TResult<TWriteOutcome> TConfigEditor::SaveServerProperties() {
    LastError.clear();
    // Every failure goes through here, so LastError holds the reason that Save shows.
    const auto failed = [this](const QString& Why) {
        LastError = Why;
        return Fail(Why);
    };
    if (!FState.HasSelection()) return failed(QStringLiteral("no server is selected"));
    if (!FLoaded)
        return failed(FLoadError.isEmpty() ? QStringLiteral("server.properties was not loaded")
                                           : FLoadError);
    // A read that gave no bytes is treated as an empty file.
    const TResult<QByteArray> bytes = PropertiesBytes(FLoaded->value_or(QByteArray()), FRows);
    if (!bytes) return failed(bytes.Error());
    TServerProperties file(FTransfer, FState);
    // Writes only if the host file still matches what was read; otherwise the outcome says it
    // changed.
    TResult<TWriteOutcome> written = FTransfer.WriteFileIfUnchanged(file.Path(), *FLoaded, *bytes);
    if (!written) return failed(written.Error());
    // On success the new bytes become the expected content for the next save. On ChangedSinceRead,
    // FLoaded stays as it was.
    if (*written == TWriteOutcome::Written) FLoaded = *bytes;
    return written;
}

bool TConfigEditor::Save(TAccess& UserAccess, IPrompts& Prompts) {
    RequireAccess(UserAccess, FState, Prompts, TGuardedAction::SaveConfiguration);
    // Answering no returns false with nothing written and the edits kept.
    if (!Prompts.AskYesNo(QStringLiteral("Are you sure?"),
                          QStringLiteral("Editing this configuration is NOT recommended as some "
                                         "string data could potentially be lost. Continue?")))
        return false;
    const TResult<TWriteOutcome> saved = SaveServerProperties();
    if (!saved) {
        Prompts.ShowMessage(QStringLiteral("Could not save configuration"),
                            QStringLiteral("The configuration could not be written. ") + LastError,
                            TMsgKind::Error);
        return false;
    }
    if (*saved == TWriteOutcome::ChangedSinceRead) {
        Prompts.ShowMessage(
            QStringLiteral("Could not save configuration"),
            ConfigChangedText + QStringLiteral(" It was loaded again; make the change once more."),
            TMsgKind::Error);
        // Reloading replaces the rows with the file's current content, which drops the unsaved
        // edits and disables saving.
        LoadConfigEditor();
        return false;
    }
    // Saving is disabled only after a completed write. The refusal and failure paths above leave
    // the edits and the save state as they were, except the reload, which clears both.
    FSaveEnabled = false;
    return true;
}

}  // namespace korvath
