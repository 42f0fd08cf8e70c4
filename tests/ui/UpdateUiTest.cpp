/*
 * Drives the About box, the update messages and the start-up update check against a local HTTPS
 * server that initTestCase starts once; it serves a JSON answer at "/version" and a file to
 * download. Each test points a client's or a TUpdateService's endpoint at that server and trusts
 * its certificate. Answer replaces the JSON that later requests read, so a test sets it before
 * each check. Most prompts come from ScriptedPrompts, whose queued answers must cover every
 * question asked. newVersionMessages instead uses real message boxes that a timer closes, and the
 * start-up test runs a table of cases over one settings folder.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "HttpsTestServer.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "app/Client.h"
#include "app/WindowSettings.h"
#include "session/ClientSession.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/QtPrompts.h"
#include "ui/SplashWindow.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

using namespace korvath;

namespace {

// Builds the service's body by plain concatenation, with no escaping. For example,
// VersionAnswer("1.11.0", url) gives {"version":"1.11.0","updateurl":"<url>"}. With an empty Url
// the updateurl key is left out, as in the same-version answers.
QByteArray VersionAnswer(const char* Version, const QString& Url = QString()) {
    QByteArray body = QByteArrayLiteral("{\"version\":\"") + Version + '"';
    if (!Url.isEmpty()) body += ",\"updateurl\":\"" + Url.toUtf8() + '"';
    return body + '}';
}

// Gathers the titles of the prompts asked so far, in the order they were asked, so a case can
// compare them with its expected list of messages.
QStringList Titles(const test::ScriptedPrompts& Prompts) {
    QStringList titles;
    for (const auto& call : Prompts.Calls) titles.append(call.Title);
    return titles;
}

}  // namespace

// The About box, the update messages as the user sees them, and the update
// check at start-up, against a local HTTPS update service.
class UpdateUiTest : public QObject {
    Q_OBJECT

    test::THttpsTestServer server;
    // Full URL of the version resource; it is set once the server is up and is shared by every
    // test.
    QString endpoint;

    void Answer(const QByteArray& Body) {
        server.Serve("/version", {"200 OK", "application/json", Body, -1});
    }
    // Points a client's update service at the local server and trusts the certificate that server
    // presents, so the HTTPS check can reach it.
    void UseServer(app::Client& Client) {
        Client.updateService().Endpoint = endpoint;
        Client.updateService().TrustedCertificates = {server.Certificate()};
    }

private Q_SLOTS:
    // Runs once before the tests. The dark theme is applied only when pictures are taken; QVERIFY2
    // reports why the server failed to start.
    void initTestCase() {
        if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR"))
            ui::ApplyDarkTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        QString why;
        QVERIFY2(server.Start(why), qPrintable(why));
        endpoint = server.Address() + QStringLiteral("/version");
        // The download that the newer-version answers name; the tests only check that these bytes
        // are saved under the file's name.
        server.Serve("/korvath_1.11.0_amd64.deb", {"200 OK", "application/octet-stream",
                                                   QByteArrayLiteral("not really a package"), -1});
    }

    void aboutBox() {
        // A private home folder, so config.ini starts absent and the check box's write is read
        // back from this folder alone.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        TClientSession state;
        test::ScriptedPrompts prompts;
        app::Client client(state, &prompts);
        client.signIn().DataRoot = home.path();
        UseServer(client);
        const QString config = SettingsFolder(home.path()) + QStringLiteral("config.ini");
        ui::MainWindow& window = client.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The sidebar's About button opens the box.
        auto* aboutButton = window.findChild<QWidget*>(QStringLiteral("aboutButton"));
        QVERIFY(aboutButton != nullptr);
        QCOMPARE(aboutButton->accessibleName(), QStringLiteral("About Korvath"));
        // Presses the button through its slot; the box then appears through the event loop, which
        // is why QTRY_VERIFY waits for it.
        QMetaObject::invokeMethod(aboutButton, "click");
        auto* box = window.findChild<ui::AboutBox*>();
        QVERIFY(box != nullptr);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About Korvath"));
        QCOMPARE(box->versionLabel()->text(), QStringLiteral("Version 1.10.1"));
        QCOMPARE(box->closeButton()->text(), QStringLiteral("Close"));
        QCOMPARE(box->checkButton()->text(), QStringLiteral("Check for updates"));
        QCOMPARE(box->startUpCheckBox()->text(), QStringLiteral("Check for updates at start-up"));
        // Every control that can take focus must have an accessible name; the object name in the
        // failure message shows which control lacks one.
        for (QWidget* control : box->findChildren<QWidget*>())
            if (control->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        // On by default; cleared, it is saved in the client's settings at once.
        QVERIFY(box->startUpCheckBox()->isChecked());
        QVERIFY(box->startUpCheckBox()->isEnabled());
        test::SaveShot(*box, "about");
        // Clearing the check box writes CheckForUpdates=0 at once. The -1 default in the read
        // below would show that the key was never written.
        box->startUpCheckBox()->setChecked(false);
        QCOMPARE(TIniFile(config).ReadInteger(QStringLiteral("Settings"),
                                              QStringLiteral("CheckForUpdates"), -1),
                 0);

        // "Check for updates": the button stays disabled; the same version is
        // told with both versions.
        Answer(VersionAnswer("1.10.1"));
        // Exactly one OK is queued for the one message expected; any extra prompt would end up in
        // Unexpected.
        prompts.QueueOk();
        QTest::mouseClick(box->checkButton(), Qt::LeftButton);
        // Right after the click the button is disabled while the check runs. It stays disabled in
        // this box even after the answer; a newly opened box enables it again.
        QVERIFY(!box->checkButton()->isEnabled());
        // Waits up to 30 seconds for the single message; since the answer's version equals the
        // client's, both versions read 1.10.1.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.Calls.size(), size_t{1}, 30000);
        QCOMPARE(prompts.Calls[0].Title, QStringLiteral("No updates avalabile"));
        QCOMPARE(prompts.Calls[0].Text,
                 QStringLiteral("You have the latest version of Korvath\r\rClient Version: "
                                "1.10.1\rServer Version: 1.10.1"));
        QVERIFY(!box->checkButton()->isEnabled());
        QTest::mouseClick(box->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(window.findChild<ui::AboutBox*>() == nullptr);

        // Opened again, the box shows the saved setting.
        client.ShowAbout();
        box = window.findChild<ui::AboutBox*>();
        QVERIFY(box != nullptr);
        QVERIFY(!box->startUpCheckBox()->isChecked());
        QVERIFY(box->checkButton()->isEnabled());
        box->startUpCheckBox()->setChecked(true);
        // Checking the box again saves the setting, which CheckForUpdatesAtStartUp now reads as
        // on.
        QVERIFY(app::WindowSettings::CheckForUpdatesAtStartUp(SettingsFolder(home.path())));
        box->close();
        QTRY_VERIFY(window.findChild<ui::AboutBox*>() == nullptr);

        // Packagers turn the check off: the box shows it off and cannot change it.
        qputenv("KORVATH_NO_UPDATE_CHECK", "1");
        // The variable overrides the saved "on" setting, both in this read and in the box, which
        // shows unchecked and disabled.
        QVERIFY(!app::WindowSettings::CheckForUpdatesAtStartUp(SettingsFolder(home.path())));
        client.ShowAbout();
        box = window.findChild<ui::AboutBox*>();
        QVERIFY(box != nullptr);
        QVERIFY(!box->startUpCheckBox()->isChecked());
        QVERIFY(!box->startUpCheckBox()->isEnabled());
        // Unset here so that later tests and later boxes see the saved setting again.
        qunsetenv("KORVATH_NO_UPDATE_CHECK");
        box->close();
        QVERIFY(prompts.Unexpected.isEmpty());
    }

    // The messages of a new version, in real message boxes.
    void newVersionMessages() {
        // The download lands in this folder, so the saved file can be found by name below.
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        // A shown owner widget, so the message boxes from QtPrompts have a parent and become the
        // active modal widget.
        QWidget owner;
        owner.resize(600, 400);
        owner.show();
        ui::QtPrompts prompts(&owner);
        TUpdateService service;
        service.Endpoint = endpoint;
        service.TrustedCertificates = {server.Certificate()};
        TUpdateCheck check(service, prompts);
        check.DownloadsFolder = downloads.path();
        const QString url = server.Address() + QStringLiteral("/korvath_1.11.0_amd64.deb");
        Answer(VersionAnswer("1.11.0", url));

        QStringList titles, texts;
        QTimer closer;
        // Every 100 ms, if a message box is modal, records its title and text and accepts it. The
        // first box seen is the new-version notice and the second the downloaded notice, and the
        // screenshots are named in that order.
        connect(&closer, &QTimer::timeout, &owner, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            titles.append(box->windowTitle());
            texts.append(box->text());
            test::SaveShot(*box, titles.size() == 1 ? "update-new-version" : "update-downloaded");
            box->accept();
        });
        closer.start(100);
        // Stays empty until the check's callback runs, which happens while QTRY pumps the event
        // loop.
        std::optional<TResult<bool>> result;
        check.CheckForUpdates(UserCheckTimeout, [&result](const TResult<bool>& R) { result = R; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY2(result->Ok(), qPrintable(result->Error()));
        // Ok means there is no error; the value true means a newer version was found and
        // downloaded.
        QVERIFY(**result);
        QCOMPARE(titles, (QStringList{QStringLiteral("New version found"),
                                      QStringLiteral("New version downloaded")}));
        // The first text ends with ProductPageAddress after "\r", not with the download URL that
        // the answer carried.
        QCOMPARE(texts[0],
                 QStringLiteral("The server confirms that a new version has been released. "
                                "Version \"1.11.0\". We will now download this version from \r") +
                     ProductPageAddress);
        // The file is expected in the downloads folder under the last part of the URL, and the
        // second message must name that full path.
        const QString kept =
            QDir(downloads.path()).filePath(QStringLiteral("korvath_1.11.0_amd64.deb"));
        QVERIFY(QFile::exists(kept));
        QVERIFY2(texts[1].contains(kept), qPrintable(texts[1]));
    }

    // Start-up never waits for the update service: silent, down, or answering,
    // the window signs in; a new version is told only once start-up is over.
    void startUpDoesNotWaitForTheUpdateService() {
        // Start-up signs in to the test host, so the test is skipped when that host cannot be
        // reached.
        QString why;
        const test::TTestHost* host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::TWindowHome home;
        QVERIFY(home.Prepare(*host));
        // Kept alive for the whole loop so that the "silent" case's address stays in use.
        const test::TSilentEndpoint silent;
        const QString config = SettingsFolder(home.Path()) + QStringLiteral("config.ini");
        const QString url = server.Address() + QStringLiteral("/korvath_1.11.0_amd64.deb");
        // Begun tells whether start-up should begin the check, and Newer is the expected value, or
        // none when the result must be an error. Messages lists the prompt titles expected after
        // the window shows. For example, "environment off" saves 1, but the variable wins, so no
        // step and no request follow.
        const struct {
            const char* Name;
            QString Endpoint;
            QByteArray Body;
            int Setting;       // CheckForUpdates in config.ini, -1: none
            bool Environment;  // KORVATH_NO_UPDATE_CHECK=1
            bool Begun;
            std::optional<bool> Newer;  // the check's outcome, none: failed
            QStringList Messages;
        } cases[] = {
            {"silent", silent.Address(), {}, -1, false, true, std::nullopt, {}},
            {"down", test::UnusedHttpsAddress(), {}, -1, false, true, std::nullopt, {}},
            {"newer with a download",
             endpoint,
             VersionAnswer("1.11.0", url),
             1,
             false,
             true,
             true,
             {QStringLiteral("New version found"), QStringLiteral("New version downloaded")}},
            {"same version", endpoint, VersionAnswer("1.10.1"), -1, false, true, false, {}},
            {"setting off", endpoint, VersionAnswer("1.11.0", url), 0, false, false, {}, {}},
            {"environment off", endpoint, VersionAnswer("1.11.0", url), 1, true, false, {}, {}},
        };
        for (const auto& c : cases) {
            qInfo("start-up with the update service %s", c.Name);
            // Without config.ini the setting takes its default, which the -1 cases rely on.
            // Removing it also stops one case's setting from reaching the next.
            QFile::remove(config);
            if (c.Setting >= 0)
                QVERIFY(app::WindowSettings::SetCheckForUpdatesAtStartUp(
                    SettingsFolder(home.Path()), c.Setting != 0));
            if (c.Environment) qputenv("KORVATH_NO_UPDATE_CHECK", "1");
            // An empty body keeps the previous answer; those cases' endpoints are not this server.
            if (!c.Body.isEmpty()) Answer(c.Body);
            // The request count taken here lets the not-begun cases prove that no request reached
            // the server.
            const size_t requestsBefore = server.Requests().size();
            QTemporaryDir downloads;
            // The window is not signed in yet, because StartUp signs in itself and the service
            // must be pointed here before start-up begins the check.
            auto w = home.Unsigned();
            app::Client& client = *w->client;
            client.updateService().Endpoint = c.Endpoint;
            client.updateService().TrustedCertificates = {server.Certificate()};
            client.updateCheck().DownloadsFolder = downloads.path();
            // One OK is queued per expected message before start-up; the loop variable itself is
            // not used.
            for (const QString& m : c.Messages) {
                (void)m;
                w->prompts.QueueOk();
            }
            ui::SplashWindow splash(VersionText(AppVersion));
            splash.show();
            QStringList steps;
            bool checkEndedBeforeSignIn = false;
            const bool signedIn = client.StartUp([&](const QString& Step) {
                splash.SetSplashStep(Step);
                steps.append(Step);
                // The sign-in begins without waiting for the service's answer.
                if (Step == QStringLiteral("Logging in"))
                    checkEndedBeforeSignIn = client.StartUpCheckResult().has_value();
                if (Step == QStringLiteral("Checking for updates"))
                    test::SaveShot(splash, "splash-checking-for-updates");
            });
            // Unset right after StartUp, since the check's start is decided during it; this also
            // keeps the variable from leaking into the next case.
            qunsetenv("KORVATH_NO_UPDATE_CHECK");
            QVERIFY(signedIn);
            // For example, "setting off" expects just these three steps; when Begun is true,
            // "Checking for updates" goes in at index 1, before "Logging in".
            QStringList expected{QStringLiteral("Building Threads"), QStringLiteral("Logging in"),
                                 QStringLiteral("Loading user settings")};
            if (c.Begun) expected.insert(1, QStringLiteral("Checking for updates"));
            QCOMPARE(steps, expected);
            QCOMPARE(client.StartUpCheckBegun(), c.Begun);
            QVERIFY(!checkEndedBeforeSignIn);
            // Nothing of the check was shown while start-up ran.
            QVERIFY(w->prompts.Calls.empty());
            splash.Finish();
            w->Show();
            if (c.Begun) {
                // The wait outlasts StartUpCheckTimeout by 10 seconds, so the silent case's
                // timeout error has time to arrive.
                QTRY_VERIFY_WITH_TIMEOUT(client.StartUpCheckResult().has_value(),
                                         StartUpCheckTimeout + 10000);
                const TResult<bool>& result = *client.StartUpCheckResult();
                // An error must match a case with no Newer. For example, "down" expects Ok() to be
                // false, while "same version" expects Ok() true with the value false.
                QCOMPARE(result.Ok(), c.Newer.has_value());
                if (result) QCOMPARE(*result, *c.Newer);
            } else {
                QCOMPARE(server.Requests().size(), requestsBefore);
            }
            // The messages appear only now that the window shows, answered by the OKs queued
            // earlier.
            QTRY_COMPARE_WITH_TIMEOUT(Titles(w->prompts), c.Messages, 30000);
            QVERIFY(w->prompts.Unexpected.isEmpty());
            QCOMPARE(client.window().isVisible(), true);
        }
    }
};

QTEST_MAIN(UpdateUiTest)
#include "UpdateUiTest.moc"
