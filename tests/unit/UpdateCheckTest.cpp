/*
 * Tests the update feature: version parsing and comparison, the HTTPS version query, the About box
 * check, the download-and-start path, and the command-line tool. Each fixture test starts a local
 * HTTPS server and points TUpdateService's Endpoint and trusted certificates at it. It then drives
 * TUpdateCheck with scripted prompts and waits on its callbacks by pumping the Qt event loop.
 * Answers are set per path with Serve before each check, and afterwards the prompts' Calls and the
 * server's Requests show what the user saw and what was sent. EndProgram is swapped for a counter,
 * so starting an installer does not end the test run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "HttpsTestServer.h"
#include "ScriptedPrompts.h"
#include "TestText.h"
#include "update/AppVersion.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

using namespace korvath;
using test::Q;
using test::THttpsTestServer;

namespace {

// A Qt application for the network classes, made once for these tests.
void EnsureApplication() {
    // These are static because QCoreApplication keeps referring to argc and argv for as long as it
    // lives, so they must outlive this function.
    static int argc = 1;
    static char name[] = "korvath_unit_tests";
    static char* argv[] = {name, nullptr};
    // The instance is never deleted, so it lasts for the whole test binary. A later call finds it
    // and does nothing.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Lets the event loop run until Done() or 30 seconds passed.
bool WaitFor(const std::function<bool()>& Done) {
    // Polls in slices of up to 20 ms.
    const QDeadlineTimer deadline(30000);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Done() is asked once more after the loop, so a result that arrives during the last pass
    // still counts. False means the 30 seconds ran out.
    return Done();
}

// Builds the JSON the fake service returns, adding the updateurl and sha256 keys only when they
// are given. For example, VersionAnswer("1.11.0") gives {"version":"1.11.0"}. Values are inserted
// as they are, so callers pass text with no quote or backslash.
QByteArray VersionAnswer(const char* Version, const QString& Url = QString(),
                         const QByteArray& Sha256 = QByteArray()) {
    QByteArray body = QByteArrayLiteral("{\"version\":\"") + Version + '"';
    if (!Url.isEmpty()) body += ",\"updateurl\":\"" + Url.toUtf8() + '"';
    if (!Sha256.isEmpty()) body += ",\"sha256\":\"" + Sha256 + '"';
    return body + '}';
}

}  // namespace

// The table shows what ParseVersion accepts. '.', '-' and ',' all separate parts, and missing
// parts become 0. A fifth numeric part is dropped, but a non-numeric one or an empty part fails.
// AppVersion is pinned at 1.10.1 by the checks after the loop.
TEST(AppVersion, ParseVersionAndComparisonTable) {
    // This fallback differs from every parsed value in the table, so the "7" case proves the
    // fallback itself came back.
    const TVersionNumber previous{3, 3, 3, 3};
    const struct {
        const char* Text;
        std::optional<TVersionNumber> Parsed;  // none: the parse fails
        bool Newer;                            // than AppVersion
    } cases[] = {
        {"1.10.1", TVersionNumber{1, 10, 1, 0}, false},
        {"1.10.2", TVersionNumber{1, 10, 2, 0}, true},
        {"2.0.0", TVersionNumber{2, 0, 0, 0}, true},
        {"1.9.9", TVersionNumber{1, 9, 9, 0}, false},
        {"1-11-0", TVersionNumber{1, 11, 0, 0}, true},
        {"1,10,3", TVersionNumber{1, 10, 3, 0}, true},
        {"1.10.1.0.9", TVersionNumber{1, 10, 1, 0}, false},
        {"1.10.1.0.x", std::nullopt, false},
        {"1.10.1.1", TVersionNumber{1, 10, 1, 1}, true},
        {"1.10", TVersionNumber{1, 10, 0, 0}, false},
        {"1.a.1", std::nullopt, false},
        {"1..1", std::nullopt, false},
        // No separator: nothing is read, the previous value stays.
        {"7", previous, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TResult<TVersionNumber> parsed = ParseVersion(Q(c.Text), previous);
        ASSERT_EQ(parsed.Ok(), c.Parsed.has_value()) << parsed.Error().toStdString();
        if (!parsed) continue;
        EXPECT_EQ(*parsed, *c.Parsed);
        EXPECT_EQ(IsNewer(*parsed, AppVersion), c.Newer);
    }
    EXPECT_EQ(VersionText(AppVersion), Q("1.10.1"));
    // VersionText prints three parts and drops the fourth, so {2, 0, 7, 9} reads "2.0.7".
    EXPECT_EQ(VersionText({2, 0, 7, 9}), Q("2.0.7"));
    EXPECT_EQ(UpdateRequestBody(),
              QByteArrayLiteral("{\"mode\":\"getversion\",\"app\":\"korvath\"}"));
}

// Made before the members of a fixture, which need the application.
struct TWithApplication {
    // A base class is built before any member, so inheriting this first runs EnsureApplication
    // ahead of FServer and the other network objects.
    TWithApplication() { EnsureApplication(); }
};

// The query and the About box's check against a local HTTPS service.
class UpdateServiceTest : private TWithApplication, public ::testing::Test {
protected:
    // Every test gets fresh downloads and installers folders. Only the local server's certificate
    // is trusted.
    void SetUp() override {
        QString why;
        ASSERT_TRUE(FServer.Start(why)) << why.toStdString();
        FService.Endpoint = FServer.Address() + Q("/version");
        FService.TrustedCertificates = {FServer.Certificate()};
        ASSERT_TRUE(FDownloads.isValid() && FInstallers.isValid());
        FCheck.DownloadsFolder = FDownloads.path();
        FCheck.InstallerFolder = FInstallers.path();
        FCheck.EndProgram = [this] { ++FEnded; };
    }

    void Answer(const QByteArray& Body, const QByteArray& Status = "200 OK") {
        FServer.Serve("/version", {Status, "application/json", Body, -1});
    }

    // CheckForUpdates to its end.
    TResult<bool> Check() {
        std::optional<TResult<bool>> result;
        FCheck.CheckForUpdates(UserCheckTimeout, [&result](const TResult<bool>& R) { result = R; });
        EXPECT_TRUE(WaitFor([&result] { return result.has_value(); }));
        return result.value_or(TResult<bool>(Fail(Q("never ended"))));
    }

    THttpsTestServer FServer;
    TUpdateService FService;
    test::ScriptedPrompts FPrompts;
    // This is declared after FService and FPrompts, so both already exist when their references
    // are handed in; reordering the members would break that.
    TUpdateCheck FCheck{FService, FPrompts};
    QTemporaryDir FDownloads;
    QTemporaryDir FInstallers;
    // Counts EndProgram calls, which stand in for ending the program after an installer starts.
    int FEnded = 0;
};

TEST_F(UpdateServiceTest, AnswersOfTheServiceTable) {
    // Lines in the message are split by a lone carriage return, and the text ends with the product
    // page address.
    const QString newVersionText =
        Q("The server confirms that a new version has been released. Version \"1.11.0\". We will "
          "now download this version from \r") +
        ProductPageAddress;
    const struct {
        const char* Name;
        QByteArray Body;
        QByteArray Status;
        std::optional<bool> Newer;  // none: the query fails
        TVersionNumber Latest;
        QStringList Messages;  // titles of the messages shown
        QString FirstText;     // the first message's text
    } cases[] = {
        {"newer with a download",
         VersionAnswer("1.11.0", Q("http://127.0.0.1:1/k.run")),
         "200 OK",
         true,
         {1, 11, 0, 0},
         {Q("New version found")},
         newVersionText},
        {"newer without a download", VersionAnswer("2.0.0"), "200 OK", true, {2, 0, 0, 0}, {}, {}},
        {"equal", VersionAnswer("1.10.1"), "200 OK", false, {1, 10, 1, 0}, {}, {}},
        {"older", VersionAnswer("1.9.9"), "200 OK", false, {1, 9, 9, 0}, {}, {}},
        {"not JSON", "<html>busy</html>", "200 OK", std::nullopt, {}, {}, {}},
        {"no version", "{\"updateurl\":\"https://x/y\"}", "200 OK", std::nullopt, {}, {}, {}},
        {"a version that is no number", VersionAnswer("1.x.0"), "200 OK", std::nullopt, {}, {}, {}},
        {"an error status",
         VersionAnswer("9.0.0"),
         "500 Internal Server Error",
         std::nullopt,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reset for each case, so a failed query's expected zero version proves it left the value
        // untouched rather than inheriting the last case's.
        FService.LatestVersion = {};
        FPrompts.Calls.clear();
        // One scripted OK is queued per message the case expects; the check at the end of the loop
        // requires Unexpected to stay empty.
        for (qsizetype i = 0; i < c.Messages.size(); ++i) FPrompts.QueueOk();
        Answer(c.Body, c.Status);
        const TResult<bool> checked = Check();
        ASSERT_EQ(checked.Ok(), c.Newer.has_value()) << checked.Error().toStdString();
        if (checked) {
            EXPECT_EQ(*checked, *c.Newer);
        }
        EXPECT_EQ(FService.LatestVersion, c.Latest);
        QStringList titles;
        for (const auto& call : FPrompts.Calls) titles.append(call.Title);
        EXPECT_EQ(titles, c.Messages);
        if (!c.FirstText.isEmpty() && !FPrompts.Calls.empty()) {
            EXPECT_EQ(FPrompts.Calls.front().Text, c.FirstText);
        }
        EXPECT_TRUE(FPrompts.Unexpected.isEmpty());
    }
    // The http:// download above was refused without a request.
    EXPECT_TRUE(FCheck.LastDownloadError().contains(Q("https://")));
    // No installer ran, so EndProgram was never called.
    EXPECT_EQ(FEnded, 0);

    // Every request was the same POST, byte for byte.
    const auto requests = FServer.Requests();
    // One request per case: the error-status and malformed answers still reached the server, and
    // the refused http download added none.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const auto& r : requests) {
        EXPECT_EQ(r.Method, "POST");
        EXPECT_EQ(r.Path, "/version");
        EXPECT_EQ(r.Body, UpdateRequestBody());
        // The header is matched with line breaks on both sides, so it must be a whole header line
        // rather than part of another.
        EXPECT_TRUE(r.Head.toLower().contains("\r\ncontent-type: application/json\r\n"))
            << r.Head.toStdString();
    }
}

// The two network failures share one message, while plain http is refused by its scheme.
TEST_F(UpdateServiceTest, RefusedWhenUnreachableOrNotTrusted) {
    const test::TSilentEndpoint silent;
    const struct {
        const char* Name;
        QString Endpoint;
        bool Trusted;
        const char* Reason;
    } cases[] = {
        {"nobody listens", test::UnusedHttpsAddress(), true, "could not be reached"},
        {"a certificate nobody vouches for", FServer.Address() + Q("/version"), false,
         "could not be reached"},
        {"plain http", Q("http://127.0.0.1:1/version"), true, "https://"},
    };
    // The server would report 9.0.0, so any case that got through would succeed and fail the
    // assertion below.
    Answer(VersionAnswer("9.0.0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FService.Endpoint = c.Endpoint;
        // SetUp filled the trusted list, so it is cleared first. The untrusted case then leaves it
        // empty.
        FService.TrustedCertificates.clear();
        if (c.Trusted) FService.TrustedCertificates = {FServer.Certificate()};
        const TResult<bool> checked = Check();
        ASSERT_FALSE(checked.Ok());
        EXPECT_TRUE(checked.Error().contains(Q(c.Reason))) << checked.Error().toStdString();
    }
    // Three failed queries left the version at its default.
    EXPECT_EQ(FService.LatestVersion, TVersionNumber{});

    // A service that takes the connection and never answers ends at the time-out.
    FService.Endpoint = silent.Address();
    std::optional<TResult<>> result;
    FService.QueryLatestVersion(300, [&result](const TResult<>& R) { result = R; });
    ASSERT_TRUE(WaitFor([&result] { return result.has_value(); }));
    ASSERT_FALSE(result->Ok());
    EXPECT_TRUE(result->Error().contains(Q("did not answer"))) << result->Error().toStdString();
}

// The About box shows exactly one message for an equal or older version, or for a bad answer. The
// title must match exactly, spelling included.
TEST_F(UpdateServiceTest, AboutBoxCheckTellsTheVersionsOrTheError) {
    const struct {
        const char* Name;
        QByteArray Body;
        QString Title;
        QString Text;
        TMsgKind Kind;
    } cases[] = {
        {"equal", VersionAnswer("1.10.1"), Q("No updates avalabile"),
         Q("You have the latest version of Korvath\r\rClient Version: 1.10.1\rServer Version: "
           "1.10.1"),
         TMsgKind::Information},
        {"older", VersionAnswer("1.2.3"), Q("No updates avalabile"),
         Q("You have the latest version of Korvath\r\rClient Version: 1.10.1\rServer Version: "
           "1.2.3"),
         TMsgKind::Information},
        {"no version", "{}", Q("Korvath"), Q("The update service's answer names no \"version\""),
         TMsgKind::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FPrompts.Calls.clear();
        // One OK for the single message each case expects.
        FPrompts.QueueOk();
        Answer(c.Body);
        bool done = false;
        FCheck.CheckFromAboutBox([&done] { done = true; });
        ASSERT_TRUE(WaitFor([&done] { return done; }));
        ASSERT_EQ(FPrompts.Calls.size(), 1u);
        EXPECT_EQ(FPrompts.Calls[0].Title, c.Title);
        EXPECT_EQ(FPrompts.Calls[0].Text, c.Text);
        EXPECT_EQ(FPrompts.Calls[0].Kind, c.Kind);
    }
    // A newer version without a download: the result alone says so.
    FPrompts.Calls.clear();
    // This is newer only in its fourth part, which VersionText hides, yet it still counts as
    // newer. With no download address, nothing is shown.
    Answer(VersionAnswer("1.10.1.1"));
    bool done = false;
    FCheck.CheckFromAboutBox([&done] { done = true; });
    ASSERT_TRUE(WaitFor([&done] { return done; }));
    EXPECT_TRUE(FPrompts.Calls.empty());
}

// What a new version's download may come to: refused, kept without being
// started, or started.
TEST_F(UpdateServiceTest, DownloadIsStartedOnlyWhenWholeAndMatchingItsChecksum) {
    // The script writes its first argument, with no trailing newline, into a marker in the
    // installers folder, so a started installer leaves visible proof of how it was called.
    const QString marker = FInstallers.filePath(Q("started.txt"));
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.toUtf8() + "'\n";
    const QByteArray sha = QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex();
    // This has the right length but the wrong value, so only the hash comparison can refuse it.
    const QByteArray otherSha = QByteArray(64, 'a');
    FServer.Serve("/korvath.run", {"200 OK", "application/octet-stream", script, -1});
    // This advertises 100 more bytes than it sends, so the download ends short.
    FServer.Serve("/short.run",
                  {"200 OK", "application/octet-stream", script, script.size() + 100});
    // This advertises one byte over DownloadSizeLimit; the expected error calls that limit 512
    // MiB.
    FServer.Serve("/huge.run",
                  {"200 OK", "application/octet-stream", script, DownloadSizeLimit + 1});
    const QString base = FServer.Address();
    // The same file over plain HTTP, which would download.
    const QString httpUrl = FServer.PlainAddress() + Q("/korvath.run");

    enum class TEnd { Refused, Kept, Started };
    const struct {
        const char* Name;
        QString Url;
        QByteArray Sha256;
        TEnd End;
        const char* Reason;  // part of LastDownloadError when refused
    } cases[] = {
        {"an http address", httpUrl, sha, TEnd::Refused, "https://"},
        {"a 404 answer", base + Q("/missing.run"), sha, TEnd::Refused, "404"},
        {"a body shorter than its Content-Length", base + Q("/short.run"), sha, TEnd::Refused,
         "download of"},
        {"a Content-Length past the size limit", base + Q("/huge.run"), sha, TEnd::Refused,
         "larger than 512 MiB"},
        {"a wrong sha256", base + Q("/korvath.run"), otherSha, TEnd::Refused, "SHA-256"},
        {"no sha256", base + Q("/korvath.run"), {}, TEnd::Kept, ""},
        {"the matching sha256", base + Q("/korvath.run"), sha, TEnd::Started, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FPrompts.Calls.clear();
        // Every case first shows "New version found". Only a kept download shows a second message.
        FPrompts.QueueOk();  // "New version found"
        if (c.End == TEnd::Kept) FPrompts.QueueOk();
        Answer(VersionAnswer("9.0.0", c.Url, c.Sha256));
        const int endedBefore = FEnded;
        const TResult<bool> checked = Check();
        ASSERT_TRUE(checked.Ok()) << checked.Error().toStdString();
        // The check reports a newer version even when its download is refused.
        EXPECT_TRUE(*checked);
        EXPECT_TRUE(FPrompts.Unexpected.isEmpty());
        ASSERT_FALSE(FPrompts.Calls.empty());
        EXPECT_EQ(FPrompts.Calls[0].Title, Q("New version found"));
        const QStringList kept = QDir(FDownloads.path()).entryList(QDir::Files);
        switch (c.End) {
            case TEnd::Refused:
                EXPECT_TRUE(FCheck.LastDownloadError().contains(Q(c.Reason)))
                    << FCheck.LastDownloadError().toStdString();
                EXPECT_EQ(FPrompts.Calls.size(), 1u);
                // A refused download keeps nothing, starts nothing and does not end the program.
                EXPECT_TRUE(kept.isEmpty()) << kept.join(Q(", ")).toStdString();
                EXPECT_FALSE(QFileInfo::exists(marker));
                EXPECT_EQ(FEnded, endedBefore);
                break;
            case TEnd::Kept: {
                ASSERT_EQ(kept, QStringList{Q("korvath.run")});
                const QString path = FDownloads.filePath(kept[0]);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), script);
                // Without a sha256 the file is saved intact but is not made executable, and the
                // user is told its path.
                EXPECT_FALSE(QFileInfo(path).isExecutable());
                ASSERT_EQ(FPrompts.Calls.size(), 2u);
                EXPECT_EQ(FPrompts.Calls[1].Title, Q("New version downloaded"));
                EXPECT_TRUE(FPrompts.Calls[1].Text.contains(path));
                EXPECT_TRUE(FPrompts.Calls[1].Text.contains(Q("It was not started")));
                EXPECT_FALSE(QFileInfo::exists(marker));
                EXPECT_EQ(FEnded, endedBefore);
                // Removed so the next case starts with an empty downloads folder.
                QFile::remove(path);
                break;
            }
            case TEnd::Started: {
                EXPECT_TRUE(FCheck.LastDownloadError().isEmpty())
                    << FCheck.LastDownloadError().toStdString();
                EXPECT_TRUE(kept.isEmpty());
                // EndProgram is already counted when the check ends, though the script may still
                // be running, so the marker is awaited separately.
                EXPECT_EQ(FEnded, endedBefore + 1);
                ASSERT_TRUE(WaitFor([&marker] { return QFileInfo(marker).size() > 0; }));
                QFile file(marker);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // The script wrote its first argument, so the installer was started with "-ad".
                EXPECT_EQ(file.readAll(), "-ad");
                break;
            }
        }
    }
    // Refused downloads left nothing behind where installers are put.
    QStringList left = QDir(FInstallers.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The Dirs filter leaves out started.txt. The one folder is the started case's, so refused
    // cases left none.
    EXPECT_EQ(left.size(), 1) << left.join(Q(", ")).toStdString();
}

// korvath-cli's --version and "update check", over the same local service.
TEST_F(UpdateServiceTest, CommandLineReportsANewerVersionAndNeverDownloads) {
    // Runs the CLI built at KORVATH_CLI_PATH, with its endpoint and CA file set through the
    // environment. It waits up to 60 s and returns the exit code, stdout and stderr.
    const auto run = [this](const QStringList& Args, const QString& Endpoint) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(Q("KORVATH_UPDATE_ENDPOINT"), Endpoint);
        env.insert(Q("KORVATH_UPDATE_CA_FILE"), FServer.CertificateFile());
        cli.setProcessEnvironment(env);
        cli.start(Q(KORVATH_CLI_PATH), Args);
        EXPECT_TRUE(cli.waitForFinished(60000));
        return std::make_tuple(cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                               QString::fromUtf8(cli.readAllStandardError()));
    };
    const QString endpoint = FServer.Address() + Q("/version");
    const QString url = FServer.Address() + Q("/korvath.run");
    const struct {
        const char* Name;
        QStringList Args;
        QByteArray Answer;
        QString Endpoint;
        int Exit;
        QString Out;
    } cases[] = {
        {"version", {Q("--version")}, {}, endpoint, 0, Q("korvath-cli 1.10.1\n")},
        {"newer",
         {Q("update"), Q("check")},
         VersionAnswer("1.11.0", url),
         endpoint,
         0,
         Q("1.11.0\t") + url + Q("\n")},
        {"newer without a download",
         {Q("update"), Q("check")},
         VersionAnswer("1.11.0"),
         endpoint,
         0,
         Q("1.11.0\n")},
        {"equal", {Q("update"), Q("check")}, VersionAnswer("1.10.1", url), endpoint, 0, {}},
        {"not JSON", {Q("update"), Q("check")}, "oops", endpoint, 1, {}},
        {"nobody listens", {Q("update"), Q("check")}, {}, test::UnusedHttpsAddress(), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases with no body leave the server's last answer in place.
        if (!c.Answer.isEmpty()) Answer(c.Answer);
        const auto [exit, out, err] = run(c.Args, c.Endpoint);
        // The expected output is version, tab, address when there is a download. It is the version
        // alone without one, and empty when not newer. Failures exit 1 with text on stderr;
        // success writes nothing there.
        EXPECT_EQ(exit, c.Exit) << err.toStdString();
        EXPECT_EQ(out, c.Out);
        EXPECT_EQ(err.isEmpty(), c.Exit == 0) << err.toStdString();
    }
    // Only the version was asked for, never the download.
    for (const auto& r : FServer.Requests()) EXPECT_EQ(r.Path, "/version");
}

// The version the program says it is and the version its package carries
// are one.
TEST(AppVersion, IsTheVersionOfTheBuild) {
    // KORVATH_PROJECT_VERSION comes from the build, and here ParseVersion is given no fallback.
    const TResult<TVersionNumber> built = ParseVersion(QStringLiteral(KORVATH_PROJECT_VERSION));
    ASSERT_TRUE(built.Ok());
    EXPECT_EQ(*built, AppVersion);
}
