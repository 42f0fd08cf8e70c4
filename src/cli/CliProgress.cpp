/*
 * Shows transfer progress on a stream. StderrProgressDisplay picks the style from whether standard
 * error is a terminal. TCliProgress takes the title from Show, prints the percentage and byte
 * counts on each Transferred call, and clears a drawn line in Hide.
 */
#include "cli/CliProgress.h"

#include <unistd.h>

#include "cli/CliOutput.h"
#include "host/SizeText.h"

namespace korvath::cli {

namespace {

// Back to the start of the line and clear it.
const QString ClearLine = QStringLiteral("\r\033[K");

}  // namespace

TProgressDisplay StderrProgressDisplay(bool Asked) {
    // A terminal always gets the in-place line, whatever Asked says.
    if (isatty(STDERR_FILENO) != 0) return TProgressDisplay::InPlace;
    return Asked ? TProgressDisplay::Lines : TProgressDisplay::None;
}

void TCliProgress::Show(const QString& Title, const QString& Text, const QString& Counter) {
    (void)Text;
    (void)Counter;
    FShowing = true;
    FTitle = Title;
    // Reset to -1 so that a new transfer prints its first line even at the same percentage the
    // last one ended on.
    FLastPercent = -1;
}

void TCliProgress::Transferred(int64_t Done, int64_t Total) {
    if (FDisplay == TProgressDisplay::None) return;
    // A zero or negative Total shows as 100%; 4,500,000 of 10,000,000 bytes gives 45.
    const int percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
    // Plain lines are printed only when the percentage moves; the in-place line is redrawn on
    // every call.
    if (FDisplay == TProgressDisplay::Lines && percent == FLastPercent) return;
    FLastPercent = percent;
    const QString line =
        QStringLiteral("%1: %2% %3 / %4")
            .arg(FTitle, QString::number(percent), SizeText(Done, 2), SizeText(Total, 2));
    if (FDisplay == TProgressDisplay::Lines) {
        Print(FStream, line + QLatin1Char('\n'));
    } else {
        Print(FStream, ClearLine + line);
        FDrawn = true;
    }
}

void TCliProgress::Hide() {
    FShowing = false;
    if (FDrawn) Print(FStream, ClearLine);
    FDrawn = false;
}

}  // namespace korvath::cli
