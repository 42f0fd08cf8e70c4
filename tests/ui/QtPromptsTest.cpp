// The Qt prompts against real dialogs, offscreen.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/QtPrompts.h"

using namespace korvath;

namespace {

// Calls Answer with the modal dialog of type T once it shows, polling the
// event loop the prompt under test runs; the poll stops with the first one.
template <typename T>
class TAnswerWhenShown {
public:
    explicit TAnswerWhenShown(std::function<void(T*)> Answer) : FAnswer(std::move(Answer)) {
        FPoll.setInterval(10);
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            FPoll.stop();
            FAnswer(dialog);
        });
        FPoll.start();
    }

private:
    std::function<void(T*)> FAnswer;
    QTimer FPoll;
};

}  // namespace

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
        const TAnswerWhenShown<QInputDialog> answerer([&](QInputDialog* dialog) {
            seenTitle = dialog->windowTitle();
            auto* field = dialog->findChild<QLineEdit*>();
            if (field != nullptr) {
                seenMode = static_cast<int>(field->echoMode());
                QTest::keyClicks(field, QStringLiteral("typed"));
            }
            dialog->accept();
        });
        const std::optional<QString> answer = prompts.InputBox(
            QStringLiteral("Enter Password"), QStringLiteral("Password:"), QString(), secret);
        QCOMPARE(seenTitle, QStringLiteral("Enter Password"));
        QCOMPARE(seenMode, echoMode);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, QStringLiteral("typed"));
    }

    // A long preset text, a login key to copy, shows whole in the box.
    void longPresetTextShowsWhole() {
        ui::QtPrompts prompts;
        const QString key(96, QLatin1Char('A'));
        bool whole = false;
        const TAnswerWhenShown<QInputDialog> answerer([&](QInputDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>();
            whole =
                field != nullptr && field->width() >= field->fontMetrics().horizontalAdvance(key);
            dialog->reject();
        });
        const std::optional<QString> answer =
            prompts.InputBox(QStringLiteral("Access Key"),
                             QStringLiteral("Here is the login access key:"), key, false);
        QVERIFY(!answer.has_value());
        QVERIFY(whole);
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

    // A box with Yes, No and Cancel answers the button clicked; closing it
    // with Escape is Cancel.
    void yesNoCancelAnswersTheButton_data() {
        QTest::addColumn<int>("button");  // 0: Escape
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << static_cast<int>(QMessageBox::Yes)
                             << static_cast<int>(TMsgResult::Yes);
        QTest::newRow("no") << static_cast<int>(QMessageBox::No)
                            << static_cast<int>(TMsgResult::No);
        QTest::newRow("cancel") << static_cast<int>(QMessageBox::Cancel)
                                << static_cast<int>(TMsgResult::Cancel);
        QTest::newRow("escape") << 0 << static_cast<int>(TMsgResult::Cancel);
    }

    void yesNoCancelAnswersTheButton() {
        QFETCH(int, button);
        QFETCH(int, result);
        ui::QtPrompts prompts;
        int buttons = 0;
        const TAnswerWhenShown<QMessageBox> answerer([&](QMessageBox* box) {
            buttons = static_cast<int>(box->standardButtons());
            if (button == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(static_cast<QMessageBox::StandardButton>(button))->click();
        });
        const TMsgResult answer =
            prompts.MessageBox(QStringLiteral("Incorrect Password"), QStringLiteral("Override?"),
                               TMsgKind::Warning, TMsgButtons::YesNoCancel);
        QCOMPARE(buttons,
                 static_cast<int>(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        QCOMPARE(static_cast<int>(answer), result);
    }
};

QTEST_MAIN(QtPromptsTest)
#include "QtPromptsTest.moc"
