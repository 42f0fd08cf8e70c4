#pragma once

#include <QString>
#include <cstdint>

namespace korvath {

// The transfer progress window of large writes ("Uploading large file"). The
// windows implement it with a dialog, the command-line client on its error
// output. While it shows, the runner shows no wait box over it.
class ITransferProgress {
public:
    virtual ~ITransferProgress() = default;
    // Shows the window with its title and text, the bar at 0 of 0 to 100 and
    // the counter line (for example "Data transferred: 0B / 66.4 KB").
    virtual void Show(const QString& Title, const QString& Text, const QString& Counter) = 0;
    // Moves the bar and replaces the counter line, then lets the window repaint.
    virtual void Update(int Percent, const QString& Counter) = 0;
    // The same progress as the file's own bytes: Done of Total sent. Told once
    // after Show and after each Update, for displays that count bytes rather
    // than show the counter line; the window has no use for it.
    virtual void Transferred(int64_t Done, int64_t Total) {
        (void)Done;
        (void)Total;
    }
    virtual void Hide() = 0;
    // False also when the user closed the window while a transfer runs.
    virtual bool IsShowing() const = 0;
};

}  // namespace korvath
