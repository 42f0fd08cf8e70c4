/*
 * Tests TServerInformation: Describe builds the header, server fields and status fields for the
 * selected server of a TServerState, and Settings builds the settings rows from a lookup by key.
 * Both the stopped and the running state are checked, and the running server's start date must
 * come from its own session. The settings tests fix the captions, the keys and their order, and
 * how empty or quoted values are shown.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>

#include "TestText.h"
#include "servers/ServerInformation.h"
#include "servers/ServerRecords.h"

using namespace korvath;
using test::Q;

namespace {

// With Running set, two sessions are added with "survival" second, so Describe must find the
// server's session by ID and not by position.
TServerState OneServer(bool Running) {
    TServerState state;
    TServer s;
    s.Name = Q("Survival World");
    s.Version = Q("Paper 1.20.4");
    s.Software = Q("paper-1.20.4.jar");
    s.UXID = Q("survival");
    s.Folder = Q("surv folder");
    state.Servers = {s};
    state.SelectedServer = 0;
    if (Running) {
        state.Sessions = {TSession{Q("lobby"), {}},
                          TSession{Q("survival"), QDateTime(QDate(2024, 3, 9), QTime(7, 5))}};
        // Called after Sessions is filled so the indexes fit the new list.
        state.UpdateSessionIndexes();
    }
    return state;
}

// Returns the first field with that caption; a missing caption records a failure and returns an
// empty value, so the test goes on.
QString Value(const QList<TInformationField>& Fields, const char* Caption) {
    for (const TInformationField& f : Fields)
        if (f.Caption == Q(Caption)) return f.Value;
    ADD_FAILURE() << "no field " << Caption;
    return {};
}

}  // namespace

TEST(ServerInformation, HeaderAndServerFields) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        const TServerState state = OneServer(running);
        const TServerInformation info = TServerInformation::Describe(state);
        EXPECT_EQ(info.Name, Q("Survival World"));
        EXPECT_EQ(info.Detail, Q("ID: survival, Version: Paper 1.20.4, Folder: surv folder"));
        EXPECT_EQ(info.Running, running);
        const QList<TInformationField> expected{
            {Q("Name:"), Q("Survival World")},   {Q("Version:"), Q("Paper 1.20.4")},
            {Q("Folder:"), Q("surv folder")},    {Q("Path Complete"), Q("~/Servers/surv folder/")},
            {Q("Session Name:"), Q("survival")}, {Q("Software Version:"), Q("paper-1.20.4.jar")}};
        EXPECT_EQ(info.ServerFields, expected);
        // Both states give the same two captions; only the values differ.
        ASSERT_EQ(info.StatusFields.size(), 2);
        EXPECT_EQ(info.StatusFields[0].Caption, Q("Server Status"));
        EXPECT_EQ(info.StatusFields[1].Caption, Q("Start Date:"));
        if (running) {
            EXPECT_EQ(info.StatusFields[0].Value, Q("Running"));
            // The start date of the server's own session, not of the first one.
            EXPECT_EQ(info.StatusFields[1].Value,
                      QLocale().toString(QDateTime(QDate(2024, 3, 9), QTime(7, 5)),
                                         QLocale::ShortFormat));
        } else {
            EXPECT_EQ(info.StatusFields[0].Value, Q("Stopped"));
            EXPECT_EQ(info.StatusFields[1].Value, Q("Not started"));
        }
    }
}

TEST(ServerInformation, SettingsRowsInOrderWithTheirKeys) {
    const QStringList captions = TServerInformation::SettingCaptions();
    const QStringList keys = TServerInformation::SettingKeys();
    // The two lists run in parallel, and captions are compared exactly, including the trailing
    // space of "Gamemode: ".
    EXPECT_EQ(captions,
              (QStringList{Q("Level Seed:"), Q("Server Port:"), Q("Gamemode: "), Q("Motd:"),
                           Q("Difficulty:"), Q("PVP:"), Q("Structure Gen:"), Q("Max Players:"),
                           Q("Flight:"), Q("Render-distance:"), Q("Sim-distance:"), Q("Whitelist:"),
                           Q("Resource Required:"), Q("Resource pack:")}));
    EXPECT_EQ(keys,
              (QStringList{Q("level-seed"), Q("server-port"), Q("gamemode"), Q("motd"),
                           Q("difficulty"), Q("pvp"), Q("generate-structures"), Q("max-players"),
                           Q("allow-flight"), Q("view-distance"), Q("simulation-distance"),
                           Q("white-list"), Q("require-resource-pack"), Q("resource-pack")}));

    // Each row shows its own key's value.
    const QList<TInformationField> rows =
        TServerInformation::Settings([](const QString& Key) { return Q("v:") + Key; });
    ASSERT_EQ(rows.size(), captions.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Caption, captions[i]);
        const QString expected = keys[i] == Q("motd") ? Q("\"v:motd\"") : Q("v:") + keys[i];
        EXPECT_EQ(rows[i].Value, expected);
    }
}

TEST(ServerInformation, SettingValuesNotSetAndQuoted) {
    struct Case {
        const char* Key;
        const char* Stored;
        const char* Caption;
        const char* Shown;
    };
    // An empty value reads "Not set" only for the seed and the resource pack, a motd is always
    // quoted, even when empty, and any other empty value is shown as it is.
    const Case cases[] = {
        {"level-seed", "", "Level Seed:", "Not set"},
        {"level-seed", "-42", "Level Seed:", "-42"},
        {"level-seed", "Not Found", "Level Seed:", "Not Found"},
        {"resource-pack", "", "Resource pack:", "Not set"},
        {"resource-pack", "https://x/p.zip", "Resource pack:", "https://x/p.zip"},
        {"motd", "A Minecraft Server", "Motd:", "\"A Minecraft Server\""},
        {"motd", "", "Motd:", "\"\""},
        {"pvp", "", "PVP:", ""},  // only the seed and the pack read "Not set"
        {"gamemode", "survival", "Gamemode: ", "survival"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
        const QHash<QString, QString> stored{{Q(c.Key), Q(c.Stored)}};
        const QList<TInformationField> rows = TServerInformation::Settings(
            [&](const QString& Key) { return stored.value(Key, Q("other")); });
        EXPECT_EQ(Value(rows, c.Caption), Q(c.Shown));
    }
}
