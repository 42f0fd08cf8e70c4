#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvath {

class TServerState;

// One caption with the value shown beside it.
struct TInformationField {
    QString Caption;
    QString Value;

    bool operator==(const TInformationField&) const = default;
};

// The value of a server.properties key, as the properties reader answers it.
using TPropertyLookup = std::function<QString(const QString& Key)>;

// What the "Server Information" page and the server view's header show for the
// selected server, worked out without widgets.
struct TServerInformation {
    QString Name;
    QString Detail;  // "ID: …, Version: …, Folder: …"
    bool Running = false;
    QList<TInformationField> ServerFields;  // in the order of ServerFieldCaptions
    QList<TInformationField> StatusFields;  // in the order of StatusFieldCaptions

    // Captions of the three groups, in the order they show.
    static QStringList ServerFieldCaptions();
    static QStringList StatusFieldCaptions();
    static QStringList SettingCaptions();
    // The server.properties key each setting shows, in the order of SettingCaptions.
    static QStringList SettingKeys();

    // The selected server of State (there must be one).
    static TServerInformation Describe(const TServerState& State);
    // The settings rows, in the order of SettingCaptions, from the server's
    // properties: "Not set" for an empty seed or resource pack, the message of
    // the day in double quotes.
    static QList<TInformationField> Settings(const TPropertyLookup& Property);
};

}  // namespace korvath
