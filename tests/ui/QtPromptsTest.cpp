// The Qt prompts against real dialogs, offscreen.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ui/QtPrompts.h"

using namespace korvath;

class QtPromptsTest : public QObject {
    Q_OBJECT

private slots:
    void inputBoxMasksOnlyASecret_data() {
        QTest::addColumn<bool>("secret");
        QTest::addColumn<int>("echoMode");
        QTest::newRow("plain") << false << static_cast<int>(QLineEdit::Normal);
        QTest::newRow("secret") << true << static_cast<int>(QLineEdit::Password);
    }

    void inputBoxMasksOnlyASecret() {
        QFETCH(bool, secret);
        QFETCH(int, echoMode);
        ui::QtPrompts prompts;
        int seenMode = -1;
        QString seenTitle;
        // Answers the box once it shows: types into its field and accepts it.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            poll.stop();
            seenTitle = dialog->windowTitle();
            auto* field = dialog->findChild<QLineEdit*>();
            if (field != nullptr) {
                seenMode = static_cast<int>(field->echoMode());
                QTest::keyClicks(field, QStringLiteral("typed"));
            }
            dialog->accept();
        });
        poll.start();
        const std::optional<QString> answer = prompts.InputBox(
            QStringLiteral("Enter Password"), QStringLiteral("Password:"), QString(), secret);
        QCOMPARE(seenTitle, QStringLiteral("Enter Password"));
        QCOMPARE(seenMode, echoMode);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, QStringLiteral("typed"));
    }

    // The core's "description|patterns" filters become Qt's; Qt's own pass.
    void filtersReachTheDialogInQtsForm_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "Zip Files|*.zip"
                             << "Zip Files (*.zip)";
        QTest::newRow("two") << "Access Files|*.access|All files|*.*"
                             << "Access Files (*.access);;All files (*.*)";
        QTest::newRow("patterns") << "Pictures|*.png;*.jpg"
                                  << "Pictures (*.png *.jpg)";
        QTest::newRow("qt form") << "Zip Files (*.zip)"
                                 << "Zip Files (*.zip)";
        QTest::newRow("none") << ""
                              << "";
    }

    void filtersReachTheDialogInQtsForm() {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(ui::QtPrompts::QtFilter(filter), expected);
    }
};

QTEST_MAIN(QtPromptsTest)
#include "QtPromptsTest.moc"
