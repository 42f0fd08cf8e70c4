/*
 * Tests the panel table from ConfigPanels and the grid that TConfigEditor keeps for
 * server.properties lines. It also checks the text a save writes, what each panel shows for a
 * value, and what a panel change writes back. Editor builds the editor on a scripted runner and
 * loads lines directly, so no file is read. The other tests cover SaveKeepsLines, which decides
 * whether an unchanged file is written back as it was, and ParseConfigSetting, which parses the
 * command line's KEY=VALUE.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "cli/ConfigCommands.h"
#include "config/ConfigEditor.h"

using korvath::test::Q;

using namespace korvath;

namespace {

// Finds the panel by its key. It throws for an unknown key, so a misspelt key in a table below
// fails the test instead of checking the wrong panel.
const TConfigPanel& PanelOf(const char* Key) {
    for (const TConfigPanel& panel : ConfigPanels())
        if (panel.KeyText() == Q(Key)) return panel;
    throw std::logic_error(std::string("no panel for ") + Key);
}

// The panel's position in ConfigPanels, or -1 when no panel has the key.
qsizetype IndexOf(const char* Key) {
    const auto panels = ConfigPanels();
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i].KeyText() == Q(Key)) return static_cast<qsizetype>(i);
    return -1;
}

// An editor whose file is never read here: the grid comes from lines.
struct Editor {
    // Declared in the order they are built: transfer uses runner, and editor uses transfer and
    // state.
    test::ScriptedRunner runner;
    THexTransfer transfer{runner};
    TServerState state;
    TConfigEditor editor{transfer, state};

    // LoadLines fills the grid directly, in place of reading the file through the transfer.
    explicit Editor(const QStringList& Lines) { editor.LoadLines(Lines); }
    TConfigPanelState State(const char* Key) {
        // Relies on SyncFriendlyWidgets returning one state per panel, in ConfigPanels order.
        return editor.SyncFriendlyWidgets().at(IndexOf(Key));
    }
};

}  // namespace

TEST(ConfigEditor, PanelsInTheirOrder) {
    const char* const titles[] = {"Player Slots",
                                  "Gamemode",
                                  "Difficulty",
                                  "Whitelist",
                                  "Enforce Whitelist",
                                  "Cracked",
                                  "PVP",
                                  "Enable Command-Blocks",
                                  "Enable Flying",
                                  "Animals",
                                  "Monster",
                                  "Villagers",
                                  "Enable Nether",
                                  "Force Gamemode",
                                  "Generator",
                                  "Hardcore",
                                  "Broadcast console to OPs",
                                  "Spawn Protection",
                                  "Render Distance",
                                  "Simulation Distance",
                                  "Max build height",
                                  "OP perms level",
                                  "Max tick time",
                                  "Max world size",
                                  "World name",
                                  "Message of the Day",
                                  "Seed",
                                  "World Type",
                                  "Server Port",
                                  "Require Resource Pack",
                                  "Resource Pack"};
    const auto panels = ConfigPanels();
    // The count must match exactly, so adding or removing a panel without updating the titles
    // fails here.
    ASSERT_EQ(panels.size(), std::size(titles));
    QSet<QString> keys;
    for (size_t i = 0; i < panels.size(); ++i) {
        EXPECT_EQ(panels[i].TitleText(), Q(titles[i]));
        keys.insert(panels[i].KeyText());
    }
    // Every panel edits a key of its own; the world name is the world folder's.
    EXPECT_EQ(keys.size(), qsizetype(panels.size()));
    EXPECT_EQ(PanelOf("level-name").TitleText(), Q("World name"));
    EXPECT_EQ(Q(PanelOf("level-name").Preset), Q("world"));

    // Number panels with arrows have a range. The server port is typed without arrows, so its zero
    // limits are never compared.
    const struct {
        const char* Key;
        bool Arrows;
        int Minimum, Maximum;
    } numbers[] = {
        {"max-players", true, 0, 1000},       {"spawn-protection", true, 0, 1000},
        {"view-distance", true, 1, 64},       {"simulation-distance", true, 3, 20},
        {"max-build-height", true, 1, 16384}, {"op-permission-level", true, 1, 4},
        {"max-tick-time", true, 1, 16384},    {"max-world-size", true, 1, 29999984},
        {"server-port", false, 0, 0},
    };
    for (const auto& n : numbers) {
        const TConfigPanel& panel = PanelOf(n.Key);
        EXPECT_EQ(panel.Widget, TConfigWidget::Number) << n.Key;
        EXPECT_EQ(panel.Arrows, n.Arrows) << n.Key;
        if (n.Arrows) {
            EXPECT_EQ(panel.Minimum, n.Minimum) << n.Key;
            EXPECT_EQ(panel.Maximum, n.Maximum) << n.Key;
        }
    }
}

// The grid: one row per key in the order keys first occur, the later value of
// a repeated key; a save writes the comments first, then the rows, LF each.
TEST(ConfigEditor, GridAndSavedText) {
    // In the third case, "motd=a=b" keeps only "a", the text between the first and second '='. The
    // line without '=' and the empty line are dropped. "#late comment" moves to the top of the
    // saved text.
    const struct {
        const char* Name;
        QStringList Lines;
        TPropertyPairs Rows;
        const char* Saved;
    } cases[] = {
        {"comments and three rows",
         {Q("#Minecraft server properties"), Q("#Sun Dec 13 10:00:00 UTC 2026"), Q("pvp=true"),
          Q("motd=Hello there"), Q("level-seed="), Q("")},
         {{Q("pvp"), Q("true")}, {Q("motd"), Q("Hello there")}, {Q("level-seed"), Q("")}},
         "#Minecraft server properties\n#Sun Dec 13 10:00:00 UTC 2026\npvp=true\n"
         "motd=Hello there\nlevel-seed=\n"},
        {"repeated key keeps its first place and the later value",
         {Q("pvp=true"), Q("motd=Hi"), Q("pvp=false")},
         {{Q("pvp"), Q("false")}, {Q("motd"), Q("Hi")}},
         "pvp=false\nmotd=Hi\n"},
        {"what the grid cannot hold is dropped; comments move to the top",
         {Q("motd=a=b"), Q("no equals"), Q(""), Q("#late comment"), Q("x=")},
         {{Q("motd"), Q("a")}, {Q("x"), Q("")}},
         "#late comment\nmotd=a\nx=\n"},
        {"no file", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor e(c.Lines);
        EXPECT_EQ(e.editor.Rows(), c.Rows);
        // PropertiesText takes the original lines only for their comments; the settings come from
        // the rows.
        EXPECT_EQ(TConfigEditor::PropertiesText(c.Lines, e.editor.Rows()), Q(c.Saved));
    }
}

// Each set returns the row it wrote: 1 for motd and 0 for pvp, which exist already, and 2 for
// max-players, which is appended. Any set enables save, even one that writes the same text again.
TEST(ConfigEditor, SetValuesEnableSave) {
    Editor e({Q("pvp=true"), Q("motd=Hi")});
    TConfigEditor& editor = e.editor;
    EXPECT_FALSE(editor.SaveEnabled());
    EXPECT_EQ(editor.SetConfigValue(Q("motd"), Q("Welcome")), 1);
    EXPECT_TRUE(editor.SaveEnabled());
    EXPECT_EQ(editor.SetConfigBool(Q("pvp"), false), 0);
    EXPECT_EQ(editor.SetConfigInt(Q("max-players"), 42), 2);  // a new key appends a row
    EXPECT_EQ(editor.Rows(),
              (TPropertyPairs{
                  {Q("pvp"), Q("false")}, {Q("motd"), Q("Welcome")}, {Q("max-players"), Q("42")}}));
    editor.DisableSave();
    EXPECT_FALSE(editor.SaveEnabled());
    editor.SetConfigValue(Q("motd"), Q("Welcome"));  // any change, even to the same text
    EXPECT_TRUE(editor.SaveEnabled());
    // A key that no row holds gives no value rather than an empty text.
    EXPECT_EQ(editor.Value(Q("hardcore")), std::nullopt);
    EXPECT_EQ(editor.Value(Q("max-players")), Q("42"));
}

// What each kind of panel shows for a value.
TEST(ConfigEditor, FriendlyWidgetsShowTheGridValues) {
    // A number panel parses the text as an integer, or gives nothing. A switch is on for "true" in
    // any case or a non-zero number, and online-mode reads inverted as Cracked. A choice gives the
    // entry's index and whether the value was a number; a number out of range or an unknown word
    // gives -1. A panel whose key is absent is hidden.
    const struct {
        const char* Line;
        const char* Key;
        bool Visible;
        std::optional<int> Number;
        bool On;
        TConfigChoice Choice;
    } cases[] = {
        {"max-players=20", "max-players", true, 20, false, {}},
        {"max-players=-3", "max-players", true, -3, false, {}},
        {"max-players=5000", "max-players", true, 5000, false, {}},  // typed numbers are not
                                                                     // limited
        {"max-players=lots", "max-players", true, std::nullopt, false, {}},
        {"max-players=", "max-players", true, std::nullopt, false, {}},
        {"white-list=true", "white-list", true, std::nullopt, true, {}},
        {"white-list=TRUE", "white-list", true, std::nullopt, true, {}},
        {"white-list=1", "white-list", true, std::nullopt, true, {}},
        {"white-list=-1", "white-list", true, std::nullopt, true, {}},
        {"white-list=yes", "white-list", true, std::nullopt, false, {}},
        {"white-list=false", "white-list", true, std::nullopt, false, {}},
        // Cracked: the server does not check accounts online.
        {"online-mode=false", "online-mode", true, std::nullopt, true, {}},
        {"online-mode=true", "online-mode", true, std::nullopt, false, {}},
        {"difficulty=2", "difficulty", true, std::nullopt, false, {2, true}},
        {"difficulty=easy", "difficulty", true, std::nullopt, false, {1, false}},
        {"difficulty=HARD", "difficulty", true, std::nullopt, false, {3, false}},
        {"difficulty=peaceful", "difficulty", true, std::nullopt, false, {0, false}},
        {"difficulty=peacefull", "difficulty", true, std::nullopt, false, {0, false}},
        {"difficulty=7", "difficulty", true, std::nullopt, false, {-1, true}},
        {"difficulty=extreme", "difficulty", true, std::nullopt, false, {-1, false}},
        {"gamemode=3", "gamemode", true, std::nullopt, false, {3, true}},
        {"gamemode=creative", "gamemode", true, std::nullopt, false, {1, false}},
        {"pvp=true", "hardcore", false, std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        Editor e({Q(c.Line)});
        const TConfigPanelState s = e.State(c.Key);
        EXPECT_EQ(s.Visible, c.Visible);
        EXPECT_EQ(s.Number, c.Number);
        EXPECT_EQ(s.On, c.On);
        EXPECT_EQ(s.Choice, c.Choice);
        // A visible panel shows everything after the first '=', and a hidden one shows an empty
        // value.
        EXPECT_EQ(s.Value, c.Visible ? Q(c.Line).section(QLatin1Char('='), 1) : QString());
    }
    // Text panels show the value as it is; a missing file hides every panel.
    Editor text({Q("motd=Hello there"), Q("level-type=minecraft\\:normal")});
    EXPECT_EQ(text.State("motd").Value, Q("Hello there"));
    // A backslash escape is shown as typed and is not unescaped.
    EXPECT_EQ(text.State("level-type").Value, Q("minecraft\\:normal"));
    Editor none({});
    // With no lines at all, every panel is hidden.
    for (const TConfigPanelState& s : none.editor.SyncFriendlyWidgets()) EXPECT_FALSE(s.Visible);
}

// A fixed list writes the chosen entry as the setting was read; a switch
// writes "true" or "false".
TEST(ConfigEditor, FriendlyChangesWriteTheGrid) {
    // A list entry is written in the form the value was read in. Difficulty 2 written as 3 stays a
    // number, while easy becomes hard. An unknown word such as Extreme is replaced by the game's
    // word for the chosen entry, e.g. index 2 gives "normal". The Cracked switch writes the
    // opposite of its state.
    const struct {
        const char* Line;
        const char* Key;
        int Index;  // a list's entry, or a switch's state (1 on)
        const char* Written;
    } cases[] = {
        {"difficulty=2", "difficulty", 3, "3"},
        {"difficulty=easy", "difficulty", 3, "hard"},
        {"difficulty=easy", "difficulty", 0, "peaceful"},  // the game's word
        {"difficulty=1", "difficulty", 0, "0"},
        {"difficulty=Extreme", "difficulty", 2, "normal"},
        {"gamemode=0", "gamemode", 1, "1"},
        {"gamemode=survival", "gamemode", 3, "spectator"},
        {"white-list=TRUE", "white-list", 0, "false"},
        {"white-list=false", "white-list", 1, "true"},
        {"online-mode=true", "online-mode", 1, "false"},  // Cracked on
        {"online-mode=false", "online-mode", 0, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Line) + " -> " + std::to_string(c.Index));
        Editor e({Q(c.Line)});
        e.editor.SyncFriendlyWidgets();
        const TConfigPanel& panel = PanelOf(c.Key);
        const int row = panel.Widget == TConfigWidget::Switch
                            ? e.editor.SetPanelSwitch(panel, c.Index == 1)
                            : e.editor.SetPanelChoice(panel, c.Index);
        // The single loaded line is row 0, so the change rewrites it and adds no row.
        EXPECT_EQ(row, 0);
        EXPECT_EQ(e.editor.Rows(), (TPropertyPairs{{Q(c.Key), Q(c.Written)}}));
        EXPECT_TRUE(e.editor.SaveEnabled());
    }
}

// Whether a save of the unchanged grid writes the file back as it is.
TEST(ConfigEditor, SaveKeepsLines) {
    // Only a file already in the shape a save writes is kept. That shape is comments first, then
    // lines with a key and one '=', each key once, with or without a final line feed. An empty
    // file also counts.
    const struct {
        const char* Name;
        const char* Text;
        bool Keeps;
    } cases[] = {
        {"as the game writes it", "#Minecraft server properties\n#date\na=1\nb=\n", true},
        {"no final line feed", "#c\na=1\nb=2", true},
        {"empty", "", true},
        {"second =", "#c\nmotd=a=b\n", false},
        {"line without =", "a=1\njunk\n", false},
        {"empty line", "a=1\n\nb=2\n", false},
        {"repeated key", "a=1\nb=2\na=3\n", false},
        {"comment after a setting", "a=1\n#c\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = Q(c.Text);
        // An empty text gives an empty list rather than one empty line. Splitting on '\n' leaves a
        // trailing empty element when the text ends in a line feed, which the first case accepts.
        EXPECT_EQ(TConfigEditor::SaveKeepsLines(text.isEmpty() ? QStringList()
                                                               : text.split(QLatin1Char('\n'))),
                  c.Keeps);
    }
}

// A setting needs a non-empty key before a single '=', and its value may be empty or name a new
// key. A '#' at the start, a second '=', or a CR or LF anywhere is refused.
TEST(ConfigEditor, CommandLineSettings) {
    const struct {
        const char* Arg;
        const char* Key;  // nullptr: refused
        const char* Value;
    } cases[] = {
        {"motd=Hello there", "motd", "Hello there"},
        {"level-seed=", "level-seed", ""},
        {"new-key=1", "new-key", "1"},
        {"motd", nullptr, nullptr},
        {"=x", nullptr, nullptr},
        {"#pvp=true", nullptr, nullptr},
        {"motd=a=b", nullptr, nullptr},
        {"motd=a\nb=c", nullptr, nullptr},
        {"motd=a\rb", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arg);
        TPropertyPair setting;
        const std::optional<QString> error = cli::ParseConfigSetting(Q(c.Arg), setting);
        EXPECT_EQ(error.has_value(), c.Key == nullptr);
        if (c.Key != nullptr) {
            // The parsed pair is checked only for accepted settings.
            EXPECT_EQ(setting, (TPropertyPair{Q(c.Key), Q(c.Value)}));
        }
    }
}
