/*
 * Turns the selected server's record and its server.properties values into caption and value rows
 * for display. One static table of setting rows drives SettingCaptions, SettingKeys and Settings,
 * so all three keep the same order. Describe fills the name, a one-line detail, the server fields
 * and a running or stopped status pair. Settings asks the given lookup for each key and formats
 * the answer by that row's flags.
 */
#include "servers/ServerInformation.h"

#include <QLocale>

#include "servers/ServerRecords.h"

namespace korvath {

namespace {

// A settings row: the caption, the key it shows, and how its value is written.
struct TSettingRow {
    const char* Caption;
    const char* Key;
    bool NotSetWhenEmpty;  // an empty value reads "Not set"
    bool Quoted;           // the value is shown in double quotes
};

// The order of this table is the order of SettingCaptions, SettingKeys and Settings, so adding,
// removing or moving a row changes all three together.
const TSettingRow SettingRows[] = {
    {"Level Seed:", "level-seed", true, false},
    {"Server Port:", "server-port", false, false},
    {"Gamemode: ", "gamemode", false, false},
    {"Motd:", "motd", false, true},
    {"Difficulty:", "difficulty", false, false},
    {"PVP:", "pvp", false, false},
    {"Structure Gen:", "generate-structures", false, false},
    {"Max Players:", "max-players", false, false},
    {"Flight:", "allow-flight", false, false},
    {"Render-distance:", "view-distance", false, false},
    {"Sim-distance:", "simulation-distance", false, false},
    {"Whitelist:", "white-list", false, false},
    {"Resource Required:", "require-resource-pack", false, false},
    {"Resource pack:", "resource-pack", true, false},
};

}  // namespace

QStringList TServerInformation::ServerFieldCaptions() {
    // These six captions pair by index with the six values that Describe builds, so both lists
    // must change together and keep the same order.
    return {QStringLiteral("Name:"),         QStringLiteral("Version:"),
            QStringLiteral("Folder:"),       QStringLiteral("Path Complete"),
            QStringLiteral("Session Name:"), QStringLiteral("Software Version:")};
}

QStringList TServerInformation::StatusFieldCaptions() {
    return {QStringLiteral("Server Status"), QStringLiteral("Start Date:")};
}

QStringList TServerInformation::SettingCaptions() {
    QStringList captions;
    for (const TSettingRow& row : SettingRows) captions << QString::fromUtf8(row.Caption);
    return captions;
}

QStringList TServerInformation::SettingKeys() {
    QStringList keys;
    for (const TSettingRow& row : SettingRows) keys << QString::fromUtf8(row.Key);
    return keys;
}

TServerInformation TServerInformation::Describe(const TServerState& State) {
    const TServer s = State.CurrentServer();
    TServerInformation info;
    info.Name = s.Name;
    info.Detail =
        QStringLiteral("ID: %1, Version: %2, Folder: %3").arg(s.UXID, s.Version, s.Folder);
    info.Running = s.Running();

    const QStringList serverCaptions = ServerFieldCaptions();
    // The loop below indexes this array by the caption count, so it must hold exactly six entries.
    // The path gets a trailing slash, so "/srv/a" shows as "/srv/a/".
    const QString serverValues[] = {s.Name, s.Version, s.Folder, s.GetPath() + QLatin1Char('/'),
                                    s.UXID, s.Software};
    for (int i = 0; i < serverCaptions.size(); ++i)
        info.ServerFields.append({serverCaptions[i], serverValues[i]});

    const QStringList statusCaptions = StatusFieldCaptions();
    if (s.Running()) {
        // This branch runs only when Running() holds, and it reads the start date from the session
        // at the server's SessionIndex.
        const QDateTime created = State.Sessions[s.SessionIndex].Created;
        info.StatusFields = {
            {statusCaptions[0], QStringLiteral("Running")},
            {statusCaptions[1], QLocale().toString(created, QLocale::ShortFormat)}};
    } else {
        info.StatusFields = {{statusCaptions[0], QStringLiteral("Stopped")},
                             {statusCaptions[1], QStringLiteral("Not started")}};
    }
    return info;
}

QList<TInformationField> TServerInformation::Settings(const TPropertyLookup& Property) {
    QList<TInformationField> fields;
    for (const TSettingRow& row : SettingRows) {
        QString value = Property(QString::fromUtf8(row.Key));
        // Both flags are tested in this order, so a row with both set and an empty value shows
        // "Not set". An empty quoted value, such as an unset motd, shows as "".
        if (row.NotSetWhenEmpty && value.isEmpty())
            value = QStringLiteral("Not set");
        else if (row.Quoted)
            value = QLatin1Char('"') + value + QLatin1Char('"');
        fields.append({QString::fromUtf8(row.Caption), value});
    }
    return fields;
}

}  // namespace korvath
