/*
 * Checks ShortElapsedText, which writes the span between two moments as comma-separated units from
 * the largest one present down to seconds, drops leftover milliseconds, and gives the same text
 * whichever moment comes first.
 */
#include <gtest/gtest.h>

#include "host/ElapsedText.h"

using korvath::ShortElapsedText;

TEST(ElapsedText, SpansAsTheWaitBoxShowsThem) {
    // The start is fixed because months and years are counted on the calendar: 40 days from here
    // read as 1m, 9d.
    const QDateTime start(QDate(2026, 1, 10), QTime(8, 0, 0));
    struct Case {
        qint64 Ms;
        const char* Expected;
    };
    const Case cases[] = {
        {0, "0s"},
        {999, "0s"},
        {12'000, "12s"},
        {59'999, "59s"},
        {60'000, "1m, 0s"},
        {63'000, "1m, 3s"},
        {3'600'000, "1h, 0m, 0s"},
        {3'605'000, "1h, 0m, 5s"},
        {86'400'000 + 61'000, "1d, 0h, 1m, 1s"},
        {qint64(40) * 86'400'000, "1m, 9d, 0h, 0m, 0s"},
        {qint64(400) * 86'400'000, "1y, 1m, 4d, 0h, 0m, 0s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortElapsedText(start, start.addMSecs(c.Ms)).toStdString(), c.Expected)
            << c.Ms << " ms";
        // The earlier moment may come second.
        EXPECT_EQ(ShortElapsedText(start.addMSecs(c.Ms), start).toStdString(), c.Expected);
    }
}
