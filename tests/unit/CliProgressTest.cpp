#include <gtest/gtest.h>

#include <QLocale>
#include <cstdio>
#include <memory>

#include "TestText.h"
#include "cli/CliProgress.h"

using korvath::test::Q;

using namespace korvath::cli;

namespace {

// What a display wrote for one upload of 40000 bytes in three pieces, with a
// repeated count in the middle.
QString Shown(TProgressDisplay Display) {
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(std::tmpfile(), &std::fclose);
    TCliProgress progress(stream.get(), Display);
    progress.Show(Q("Uploading large file"), Q("This may take a while"),
                  Q("Data transferred: 0B / 199.21 KB"));
    progress.Transferred(0, 40000);
    for (const int64_t done : {17000, 17001, 34000, 40000}) {
        progress.Update(0, Q("counter in the window's units"));
        progress.Transferred(done, 40000);
    }
    EXPECT_TRUE(progress.IsShowing());
    progress.Hide();
    EXPECT_FALSE(progress.IsShowing());
    std::rewind(stream.get());
    QByteArray written;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0;)
        written.append(buffer, static_cast<qsizetype>(n));
    return QString::fromUtf8(written);
}

}  // namespace

// The line counts the file's own bytes; a terminal sees it redrawn in place
// and cleared at the end, a pipe plain lines only as the percentage moves.
TEST(CliProgress, ShowsTheFilesOwnBytesAsTheDisplayAllows) {
    QLocale::setDefault(QLocale::c());
    const QString t = Q("Uploading large file: ");
    const QString clear = Q("\r\033[K");
    const struct {
        TProgressDisplay Display;
        QString Expected;
    } cases[] = {
        {TProgressDisplay::None, QString()},
        {TProgressDisplay::Lines, t + Q("0% 0 B / 39.06 KB\n") + t + Q("42% 16.6 KB / 39.06 KB\n") +
                                      t + Q("85% 33.2 KB / 39.06 KB\n") + t +
                                      Q("100% 39.06 KB / 39.06 KB\n")},
        {TProgressDisplay::InPlace,
         clear + t + Q("0% 0 B / 39.06 KB") + clear + t + Q("42% 16.6 KB / 39.06 KB") + clear + t +
             Q("42% 16.6 KB / 39.06 KB") + clear + t + Q("85% 33.2 KB / 39.06 KB") + clear + t +
             Q("100% 39.06 KB / 39.06 KB") + clear},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.Display), c.Expected) << static_cast<int>(c.Display);
}
