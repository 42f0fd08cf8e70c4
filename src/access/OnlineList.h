#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "host/HexTransfer.h"
#include "ssh/Result.h"

namespace korvath {

// The host's shared list of the users signed in with a saved account,
// "~/Servers/Data/Accounts/online.log": each ID followed by ",", no line
// breaks. A change is written only over the list it was made to, so two
// clients signing in at once both keep their entries.
class TOnlineList final {
public:
    explicit TOnlineList(THexTransfer& Transfer) : FTransfer(Transfer) {}

    // Appends UserID unless an entry equals it exactly. False when the list
    // could not be read or written; a list that exists but could not be read
    // is left as it is, since writing it would drop everyone else's entry.
    bool Add(const QString& UserID);
    // Removes the first entry equal to UserID and rewrites the list, with the
    // same care as Add.
    bool Remove(const QString& UserID);

    // The entries on the host (see SplitEntries); a list that does not exist
    // reads as empty. A failure when it exists but could not be read.
    TResult<QStringList> Read();

    // The entries of the list's text: CR and LF removed, split at ",".
    static QStringList SplitEntries(QString ListText);
    // Every non-empty entry followed by ",".
    static QString JoinEntries(const QStringList& Entries);

    // How often a change is tried again when another client wrote the list
    // in between.
    static constexpr int MaxAttempts = 5;

private:
    // Reads the list, edits it, and writes it back only if it is still what
    // was read; otherwise tries again.
    bool Change(const std::function<void(QStringList& Entries)>& Edit);

    THexTransfer& FTransfer;
};

}  // namespace korvath
