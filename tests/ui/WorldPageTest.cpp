/*
 * Drives the world page of a signed-in main window against a live test host, and skips the whole
 * case when no host is available. initTestCase builds two world layouts on the host with shell
 * commands. Each test signs in a fresh window, opens one server's page, finds its controls by
 * accessible name and presses buttons. The dialogs are answered from a queue of scripted prompts.
 * Expected sizes come from du on the host, passed through TWorldManager::SizeLabel, so the page's
 * own size sums are checked against the real directories.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"
#include "ZipMaker.h"
#include "access/SignIn.h"
#include "files/WorldManager.h"
#include "ui/pages/WorldPage.h"

using namespace korvath;

// The "World" page in the real main window, offscreen, signed in to the test
// host with the demo servers ("survival" runs and keeps its dimensions beside
// its world, "lobby" is stopped and keeps them inside), every control found
// by its accessible name.
class WorldPageTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once against the host in initTestCase; every SignedIn call signs a new window in
    // through it.
    test::TWindowHome home;

    struct Window : test::TSignedInWindow {
        ui::WorldPage* page() const { return Page<ui::WorldPage>(); }
        // Selects the server first, then opens the page; processEvents lets the page fill its
        // controls before the test reads them.
        void Open(const char* ID) {
            Select(ID);
            TSignedInWindow::Open(page());
            QCoreApplication::processEvents();
        }
        template <typename T>
        T* Named(const QString& Name) const {
            for (T* w : page()->findChildren<T*>())
                if (w->accessibleName() == Name) return w;
            return nullptr;
        }
        QString Value(const char* Name) const {
            QLabel* label = Named<QLabel>(QString::fromUtf8(Name));
            // A missing label reads as "<missing>", so QCOMPARE fails with a readable value
            // instead of dereferencing null.
            return label != nullptr ? label->text() : QStringLiteral("<missing>");
        }
    };

    // Yields nullptr when sign-in fails or the window cannot be shown at the main window's
    // designed size.
    std::unique_ptr<Window> SignedIn() {
        auto w = home.SignIn<Window>();
        if (!w || !w->Show({ui::MainWindow::DesignedWidth, ui::MainWindow::DesignedHeight}))
            return nullptr;
        return w;
    }

    // du -sb gives the apparent size in bytes, and cut keeps the first field; text that is not a
    // number yields 0.
    static qint64 Du(const char* Path) {
        return test::HostShell(
                   QStringLiteral("du -sb ~/Servers/%1 | cut -f1").arg(QLatin1String(Path)))
            .trimmed()
            .toLongLong();
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
        // Removes lobby's old world first so every run starts alike. The region files are
        // zero-filled at set sizes, DIM-1 and DIM1 sit inside lobby's world, and level.dat holds
        // the text "level", which the upload test later expects back.
        test::HostShell(QStringLiteral(
            "cd ~/Servers/lobby && rm -rf world world_nether world_the_end && mkdir -p "
            "world/region world/DIM-1/region world/DIM1/region world/datapacks/folder && "
            "head -c 300000 /dev/zero > world/region/r.0.0.mca && head -c 120000 /dev/zero > "
            "world/DIM-1/region/r.0.0.mca && head -c 2000 /dev/zero > world/DIM1/region/r.0.0.mca "
            "&& printf level > world/level.dat && touch world/datapacks/terrain.zip "
            "world/datapacks/bonus.zip && cd ~/Servers/survival && mkdir -p world/region "
            "world_nether/DIM-1 world_the_end/DIM1 && head -c 50000 /dev/zero > "
            "world_nether/DIM-1/r"));
    }

    void cleanupTestCase() {
        // Only when initTestCase found a host, since nothing was started otherwise.
        if (host != nullptr) test::StopAllServers();
    }

    // A stopped server with its dimensions inside the world: both tabs, the
    // sizes, the deletion list, and "Delete World" on the Nether.
    void showsAndDeletesInsideTheWorld() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("lobby");
        auto* tabs = w->Named<QTabWidget>(QStringLiteral("World tabs"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("World File"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Data Packs (view only)"));
        QCOMPARE(tabs->currentIndex(), 0);
        // With the dimensions inside the world, the overworld size is the whole world minus DIM-1
        // and DIM1.
        const qint64 whole = Du("lobby/world"), nether = Du("lobby/world/DIM-1"),
                     end = Du("lobby/world/DIM1");
        const QStringList values{w->Value("World Name"),     w->Value("Path"),
                                 w->Value("Seed"),           w->Value("World Size"),
                                 w->Value("Overworld Size"), w->Value("Nether Size"),
                                 w->Value("End Size")};
        QCOMPARE(values,
                 (QStringList{QStringLiteral("world"), QStringLiteral("~/Servers/lobby/world/"),
                              QStringLiteral("unknown (change from Config Editor)"),
                              TWorldManager::SizeLabel(whole),
                              TWorldManager::SizeLabel(whole - nether - end),
                              TWorldManager::SizeLabel(nether), TWorldManager::SizeLabel(end)}));
        auto* parts = w->Named<QComboBox>(QStringLiteral("Deletion"));
        QVERIFY(parts);
        // The deletion choice offers eight entries and starts on the overworld.
        QCOMPARE(parts->count(), 8);
        QCOMPARE(parts->currentText(), QStringLiteral("Overworld"));
        auto* del = w->Named<QPushButton>(QStringLiteral("Delete World"));
        QVERIFY(del->isEnabled());
        QVERIFY(w->Named<QPushButton>(QStringLiteral("Download World"))->isEnabled());
        QVERIFY(w->Named<QPushButton>(QStringLiteral("Upload World"))->isEnabled());
        // The status note stays hidden for this stopped server.
        QVERIFY(!w->Named<QLabel>(QStringLiteral("Status"))->isVisible());
        test::SaveShot(w->window(), "world-file-inside");

        tabs->setCurrentIndex(1);
        auto* packs = w->Named<QListWidget>(QStringLiteral("Installed data packs"));
        QVERIFY(packs);
        QCOMPARE(packs->count(), 2);
        // The packs are listed as bonus.zip then terrain.zip, though the shell command created
        // them in the other order.
        QCOMPARE(packs->item(0)->text(), QStringLiteral("bonus.zip"));
        QCOMPARE(packs->item(1)->text(), QStringLiteral("terrain.zip"));
        QVERIFY(w->Named<QLabel>(QStringLiteral("Installed data packs"))->isVisible());
        test::SaveShot(w->window(), "world-datapacks");
        tabs->setCurrentIndex(0);

        // Index 2 is the Nether, as the confirmation text checked below shows.
        parts->setCurrentIndex(2);
        // Sets the last security login to now, so that the single queued Yes covers every question
        // the delete asks.
        w->client->signIn().AdminRecheck.LastSecurityLogin = QDateTime::currentDateTimeUtc();
        w->prompts.QueueYes();
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Are you sure?"));
        QCOMPARE(w->prompts.Calls.back().Text, QStringLiteral("Delete the Nether?"));
        QCOMPARE(w->Value("Nether Size"), TWorldManager::SizeLabel(0));
        // Only DIM-1 is gone; the End, the data packs, level.dat and the overworld region stay.
        QCOMPARE(test::HostShell(QStringLiteral("ls ~/Servers/lobby/world")),
                 QStringLiteral("DIM1\ndatapacks\nlevel.dat\nregion\n"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // "Download World" and "Upload World" through their dialogs: the
    // downloaded archive goes back up and replaces the world.
    void downloadsAndUploads() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("lobby");
        QTemporaryDir local;
        const QString saved = local.filePath(QStringLiteral("copy"));
        // The answer has no extension; the archive is then read back from that path with ".zip"
        // added.
        w->prompts.QueueInput(saved);
        QTest::mouseClick(w->Named<QPushButton>(QStringLiteral("Download World")), Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        const TResult<QStringList> names = ReadZipNames(saved + QStringLiteral(".zip"));
        QVERIFY(names.Ok());
        QVERIFY(names->contains(QStringLiteral("level.dat")));

        // Overwrites level.dat on the host, so the uploaded archive can be seen to bring back the
        // original "level".
        test::HostShell(QStringLiteral("printf changed > ~/Servers/lobby/world/level.dat"));
        w->prompts.QueueYes();
        w->prompts.QueueFiles({saved + QStringLiteral(".zip")});
        w->prompts.QueueYes();
        QTest::mouseClick(w->Named<QPushButton>(QStringLiteral("Upload World")), Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        // Calls accumulates over the whole test: the download's name prompt is call 0, then the
        // upload asks Yes (1), opens a file (2) and asks Yes again (3).
        QCOMPARE(w->prompts.Calls.size(), size_t(4));
        QCOMPARE(w->prompts.Calls[2].What, QStringLiteral("open"));
        QCOMPARE(w->prompts.Calls[2].Default, QStringLiteral("world.zip"));
        QCOMPARE(test::HostShell(QStringLiteral("cat ~/Servers/lobby/world/level.dat")),
                 QStringLiteral("level"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A running server with its dimensions beside the world: the sizes add up,
    // "Delete World" is disabled, the note is shown, and "Upload World" is
    // refused before any question.
    void runningServerBesideTheWorld() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("survival");
        const qint64 world = Du("survival/world"), nether = Du("survival/world_nether"),
                     end = Du("survival/world_the_end");
        // With the dimensions beside the world, the world size is the sum of the three
        // directories.
        QCOMPARE(w->Value("World Size"), TWorldManager::SizeLabel(world + nether + end));
        QCOMPARE(w->Value("Nether Size"), TWorldManager::SizeLabel(nether));
        QVERIFY(!w->Named<QPushButton>(QStringLiteral("Delete World"))->isEnabled());
        auto* status = w->Named<QLabel>(QStringLiteral("Status"));
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), TWorldManager::RunningCopyNote);
        test::SaveShot(w->window(), "world-file-beside-running");
        // Only an Ok is queued. The refusal must be the sole prompt, so the upload asks nothing
        // before it.
        w->prompts.QueueOk();
        QTest::mouseClick(w->Named<QPushButton>(QStringLiteral("Upload World")), Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        QCOMPARE(w->prompts.Calls.size(), size_t(1));
        QCOMPARE(w->prompts.Calls[0].Text, TWorldManager::RunningRefusedText);
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }
};

QTEST_MAIN(WorldPageTest)
#include "WorldPageTest.moc"
