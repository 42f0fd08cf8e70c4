#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <span>

#include "access/AccessRules.h"
#include "config/ServerProperties.h"
#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "servers/ServerRecords.h"

namespace korvath {

// The kinds of widget a panel of the friendly view edits its setting with.
enum class TConfigWidget {
    Number,        // a whole number; arrows step within the panel's range
    Switch,        // on or off, written "true" / "false"
    Text,          // the value as it is
    FixedList,     // one of the panel's entries, written as read: index or name
    EditableList,  // a text with suggestions
};

// One entry of a fixed list: the text shown, and the name written when the
// setting was read as a name.
struct TConfigListEntry {
    const char* Text;
    const char* Name;
};

// One panel of the friendly view: a bold title, the key in small grey text
// and one widget bound to that key. Shown only when the file sets the key.
struct TConfigPanel {
    const char* Title;
    const char* Key;
    TConfigWidget Widget;
    // Number: whether the field has arrows and the range they step in.
    bool Arrows = false;
    int Minimum = 0;
    int Maximum = 0;
    // FixedList and EditableList: the entries in index order.
    std::span<const TConfigListEntry> Entries = {};
    // Text: what the field holds before a value is read.
    const char* Preset = "";
    // Switch: on means "false".
    bool OnMeansFalse = false;

    QString TitleText() const { return QString::fromUtf8(Title); }
    QString KeyText() const { return QString::fromUtf8(Key); }
};

// The friendly view's panels in their order.
std::span<const TConfigPanel> ConfigPanels();

// Whether a switch shows on for a value: "true" in any letter case, "1" or "-1".
bool ReadConfigSwitch(const QString& Value);
// A value read as a decimal whole number; nothing when it is not one.
std::optional<int> ReadConfigNumber(const QString& Value);

// What a fixed list shows for a value, and how the setting is stored.
struct TConfigChoice {
    int Index = -1;         // the selected entry, -1 for none
    bool AsNumber = false;  // stored as the entry's index (else as its name)

    bool operator==(const TConfigChoice&) const = default;
};
// A value that reads as a whole number selects the entry of that index (none
// when out of range) and is stored as a number; any other value selects the
// entry whose text or name equals it in any letter case (none when there is
// none) and is stored as a name.
TConfigChoice ReadConfigChoice(const TConfigPanel& Panel, const QString& Value);
// What choosing entry Index writes: its index as decimal text, or its name.
QString ConfigChoiceValue(const TConfigPanel& Panel, int Index, bool AsNumber);

// What one panel shows after SyncFriendlyWidgets.
struct TConfigPanelState {
    bool Visible = false;       // the file sets the key
    QString Value;              // the key's value
    std::optional<int> Number;  // Number: the value read, or none (field unchanged)
    bool On = false;            // Switch
    TConfigChoice Choice;       // FixedList
};

// The text that the banner of a running server's editor shows, and that
// refuses a change while the server runs.
inline const QString ConfigReadOnlyText =
    QStringLiteral("[READ ONLY] Can't edit configuration while server is online.");
// What a save says when the file changed on the host since it was loaded.
inline const QString ConfigChangedText = QStringLiteral(
    "server.properties changed on the host since it was loaded (another change came first); "
    "nothing was saved.");

// The configuration editor's model, without widgets: the raw grid (one row
// per key, in the order the keys first occur in the file, the later value of
// a repeated key), the state of the friendly panels, whether "Save" is
// enabled, and loading and saving the selected server's server.properties.
class TConfigEditor final {
public:
    TConfigEditor(THexTransfer& Transfer, const TServerState& State)
        : FTransfer(Transfer), FState(State) {}

    const TPropertyPairs& Rows() const { return FRows; }
    // The row of Key, or -1.
    int RowOf(const QString& Key) const;
    // The value of Key, or nothing when the grid has no such row.
    std::optional<QString> Value(const QString& Key) const;
    bool SaveEnabled() const { return FSaveEnabled; }
    void DisableSave() { FSaveEnabled = false; }

    // Empties the grid and fills it from the selected server's file; "Save"
    // is disabled. A missing file gives an empty grid. A file that cannot be
    // read gives an empty grid that cannot be saved (SaveServerProperties
    // refuses) until a load succeeds; false, and LoadError says why.
    bool LoadConfigEditor();
    // Why the last load failed; empty when it succeeded.
    const QString& LoadError() const { return FLoadError; }
    // The lines of the file as last loaded, split at LF (none for a missing
    // or empty file).
    QStringList LoadedLines() const;
    // Empties the grid and fills it from the lines of a file.
    void LoadLines(const QStringList& Lines);
    // The grid of the lines of a file: one row per key in the order the keys
    // first occur, holding the key's last value.
    static TPropertyPairs GridRows(const QStringList& Lines);
    void ClearConfigGrid();
    // Copies the grid values into the panels' states, remembering how each
    // fixed list's setting is stored; one state per panel of ConfigPanels.
    QVector<TConfigPanelState> SyncFriendlyWidgets();

    // Sets Key's value (a new key gets a row at the end) and enables "Save".
    // Returns the key's row.
    int SetConfigValue(const QString& Key, const QString& Text);
    int SetConfigBool(const QString& Key, bool On);
    int SetConfigInt(const QString& Key, int Number);
    // A panel's widget changed: writes its new state as that panel writes it
    // (a switch as its key reads it, a fixed list's entry as the setting was
    // read). Returns the key's row.
    int SetPanelSwitch(const TConfigPanel& Panel, bool On);
    int SetPanelChoice(const TConfigPanel& Panel, int Index);

    // The text a save writes: the comment lines of the file's current lines
    // (first character "#") in their order, then one "key=value" line per
    // row; every line ends with LF.
    static QString PropertiesText(const QStringList& CurrentLines, const TPropertyPairs& Rows);
    // Whether saving the grid loaded from Lines, unchanged, writes the file
    // back as it is (a final LF it lacks aside): false when it holds anything
    // a save drops or moves (a second "=" in a line, a line without "=", an
    // empty line, a repeated key, a comment after a setting).
    static bool SaveKeepsLines(const QStringList& Lines);
    // PropertiesText of the lines of Current as bytes, where every line the
    // save writes as a line of Current reads (an untouched comment or
    // setting) keeps that line's exact bytes, also bytes that are not UTF-8.
    // A changed setting whose line holds bytes that are not UTF-8 cannot be
    // written without changing them: a failure naming the line.
    static TResult<QByteArray> PropertiesBytes(const QByteArray& Current,
                                               const TPropertyPairs& Rows);
    // Writes the grid as PropertiesBytes of the file as loaded, only when the
    // file on the host is still as loaded (one locked host command): written,
    // or changed since it was loaded (nothing written). A failure (the file
    // was not loaded, a line it cannot keep, the write failed) has the reason,
    // also in LastError.
    TResult<TWriteOutcome> SaveServerProperties();
    // "Save": refuses without the SaveConfiguration right, asks "Are you
    // sure?", then saves and disables "Save". A failed write says so and
    // keeps "Save" enabled. A file changed on the host since it was loaded is
    // not written: the editor says so and loads the file again. True when the
    // file was written.
    bool Save(TAccess& UserAccess, IPrompts& Prompts);

    QString LastError;

private:
    THexTransfer& FTransfer;
    const TServerState& FState;
    TPropertyPairs FRows;
    bool FSaveEnabled = false;
    // The file as last loaded (nothing inside: it did not exist); nothing
    // when no load succeeded.
    std::optional<std::optional<QByteArray>> FLoaded;
    QString FLoadError;
    // Fixed lists whose setting was read as a number, by key.
    QHash<QString, bool> FChoiceAsNumber;
};

}  // namespace korvath
