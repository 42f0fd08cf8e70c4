#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>

#include "host/TransferProgress.h"

namespace korvath::cli {

// How the progress of a transfer shows.
enum class TProgressDisplay {
    None,     // not at all
    Lines,    // one plain line each time the percentage moves
    InPlace,  // one line redrawn in place, cleared at the end
};

// The display on standard error: redrawn in place on a terminal; on a pipe or
// a file plain lines when Asked (--progress), otherwise none.
TProgressDisplay StderrProgressDisplay(bool Asked);

// The progress of a transfer as the file's own bytes:
// "Uploading large file: 45% 4.5 MB / 10 MB".
class TCliProgress final : public ITransferProgress {
public:
    TCliProgress(FILE* Stream, TProgressDisplay Display) : FStream(Stream), FDisplay(Display) {}

    void Show(const QString& Title, const QString& Text, const QString& Counter) override;
    // The counter of the window counts in the transfer's own units; the line
    // shows bytes, told by Transferred.
    void Update(int Percent, const QString& Counter) override {
        (void)Percent;
        (void)Counter;
    }
    void Transferred(int64_t Done, int64_t Total) override;
    void Hide() override;
    bool IsShowing() const override { return FShowing; }

private:
    FILE* FStream;
    TProgressDisplay FDisplay;
    bool FShowing = false;
    QString FTitle;
    // The percentage of the last plain line; -1 before the first.
    int FLastPercent = -1;
    // A line stands on the terminal that Hide has to clear.
    bool FDrawn = false;
};

}  // namespace korvath::cli
