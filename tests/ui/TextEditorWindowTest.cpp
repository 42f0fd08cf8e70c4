#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "TestPath.h"
#include "UiTestSupport.h"
#include "access/SignIn.h"
#include "ui/TextEditorWindow.h"

using namespace korvath;

// The "Text Editor" window, offscreen, on files of the test host, driven by
// the keyboard and found by the accessible names of its controls.
class TextEditorWindowTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    test::TWindowHome home;
    std::unique_ptr<test::TSignedInWindow> signedIn;

    // A control of W by its accessible name; null when there is none or more.
    template <typename T>
    static T* Named(QWidget* W, const char* Name) {
        T* found = nullptr;
        for (T* child : W->findChildren<T*>()) {
            if (child->accessibleName() != QString::fromUtf8(Name)) continue;
            if (found != nullptr) return nullptr;
            found = child;
        }
        return found;
    }

    static QString Hex(const char* Text) { return QString::fromLatin1(QByteArray(Text).toHex()); }
    static QString OnHost(const char* Name) {
        return test::HostShell(
            QStringLiteral("xxd -p ~/Servers/work/%1 | tr -d '\\n'").arg(QString::fromUtf8(Name)));
    }
    static void Put(const char* Name, const char* Text) {
        test::HostShell(QStringLiteral("printf '%s' '%1' | xxd -r -p > ~/Servers/work/%2")
                            .arg(Hex(Text), QString::fromUtf8(Name)));
    }

    // An editor window of a file of ~/Servers/work, loaded and shown.
    QPointer<ui::TextEditorWindow> Open(const char* Name) {
        const QString name = QString::fromUtf8(Name);
        auto* w = new ui::TextEditorWindow(signedIn->state, signedIn->prompts,
                                           test::P("~/Servers/work").Child(name), name);
        w->LoadFile();
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) return nullptr;
        return w;
    }
    static QPlainTextEdit* Box(QWidget* W) { return Named<QPlainTextEdit>(W, "File text"); }
    static QPushButton* Save(QWidget* W) { return Named<QPushButton>(W, "Save"); }
    static QString Position(QWidget* W) {
        return W->findChild<QLabel*>(QStringLiteral("positionLabel"))->accessibleName();
    }
    static void Key(QWidget* W, Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QTest::keyClick(Box(W), K, Mods);
    }
    // Closes the window if it is still open, dropping its changes.
    void Dispose(QPointer<ui::TextEditorWindow>& W) {
        if (W) {
            if (Save(W)->isEnabled()) signedIn->prompts.QueueYes();
            W->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(W.isNull());
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR"))
            ui::ApplyDarkTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        test::ResetHostTree();
        test::HostShell(QStringLiteral("mkdir ~/Servers/work"));
        QVERIFY(home.Prepare(*host));
        signedIn = home.SignIn();
        QVERIFY(signedIn);
    }

    void cleanup() {
        if (signedIn) {
            QVERIFY2(signedIn->prompts.Unexpected.isEmpty(),
                     qPrintable(signedIn->prompts.Unexpected.join(QLatin1Char('\n'))));
            QVERIFY(signedIn->prompts.AllAnswered());
            signedIn->prompts.Calls.clear();
        }
    }

    // The window as it opens; the caret's place; Ctrl+Backspace; Ctrl+Shift+S
    // that does not save and Ctrl+S that does, with line feeds only.
    void editAndSaveWithTheKeyboard() {
        Put("notes.txt", "alpha beta\r\ngamma");
        QPointer<ui::TextEditorWindow> w = Open("notes.txt");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Text Editor"));
        QVERIFY(!w->isModal());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(Named<QLabel>(w, "Text Editor"));
        QVERIFY(Named<QLabel>(w, "Server icon"));
        QVERIFY(Named<QLabel>(w, "notes.txt"));
        QVERIFY(Named<QPushButton>(w, "Reload File"));
        QVERIFY(!Named<QLabel>(w, "loadErrorLabel"));
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("alpha beta\ngamma"));
        QVERIFY(!Box(w)->isReadOnly());
        QVERIFY(!Save(w)->isEnabled());
        QCOMPARE(Position(w), QStringLiteral("Ln: 1, Col: 1"));
        test::SaveShot(*w, "text-editor");

        Key(w, Qt::Key_End);
        QCOMPARE(Position(w), QStringLiteral("Ln: 1, Col: 11"));
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("alpha \ngamma"));
        QCOMPARE(Position(w), QStringLiteral("Ln: 1, Col: 7"));
        QVERIFY(Save(w)->isEnabled());

        Key(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(OnHost("notes.txt"), Hex("alpha beta\r\ngamma"));
        QVERIFY(Save(w)->isEnabled());
        Key(w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(OnHost("notes.txt"), Hex("alpha \ngamma\n"));
        QVERIFY(!Save(w)->isEnabled());
        // With nothing to save Ctrl+S does nothing.
        Put("notes.txt", "other\n");
        Key(w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(OnHost("notes.txt"), Hex("other\n"));
        QVERIFY(signedIn->prompts.Calls.empty());
        Dispose(w);
    }

    // At the start of a line Ctrl+Backspace takes only the line feed: the box
    // shows the same lines, and the next press takes the word before them.
    // Lines split and joined afterwards keep that break where it was.
    void deleteWordAtTheStartOfALine() {
        Put("words.txt", "one two\nthree\n");
        QPointer<ui::TextEditorWindow> w = Open("words.txt");
        QVERIFY(w);
        Key(w, Qt::Key_Down);
        QCOMPARE(Position(w), QStringLiteral("Ln: 2, Col: 1"));
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one two\nthree\n"));
        QCOMPARE(Position(w), QStringLiteral("Ln: 2, Col: 1"));
        QVERIFY(Save(w)->isEnabled());

        // A new line inside the line after that break: the break stays before it.
        Key(w, Qt::Key_Right);
        Key(w, Qt::Key_Return);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one two\nt\nhree\n"));
        // The caret at the start of "hree": only the line feed of the new
        // break goes.
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one two\nt\nhree\n"));
        // Then back over that carriage return and "t", up to the first one.
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one two\nhree\n"));
        QCOMPARE(Position(w), QStringLiteral("Ln: 2, Col: 1"));
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one hree\n"));
        QCOMPARE(Position(w), QStringLiteral("Ln: 1, Col: 5"));
        Key(w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(OnHost("words.txt"), Hex("one hree\n"));
        // On a later line only that line's word goes.
        Key(w, Qt::Key_Down);
        QTest::keyClicks(Box(w), QStringLiteral("x yz"));
        Key(w, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("one hree\nx "));
        QCOMPARE(Position(w), QStringLiteral("Ln: 2, Col: 3"));
        Dispose(w);
    }

    // "Reload File" and closing ask first when there are unsaved changes.
    void asksBeforeDroppingChanges() {
        Put("ask.txt", "kept\n");
        QPointer<ui::TextEditorWindow> w = Open("ask.txt");
        QVERIFY(w);
        // Without changes neither asks.
        QTest::mouseClick(Named<QPushButton>(w, "Reload File"), Qt::LeftButton);
        QVERIFY(signedIn->prompts.Calls.empty());

        QTest::keyClicks(Box(w), QStringLiteral("new "));
        QVERIFY(Save(w)->isEnabled());
        signedIn->prompts.QueueNo();
        QTest::mouseClick(Named<QPushButton>(w, "Reload File"), Qt::LeftButton);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("new kept\n"));
        QCOMPARE(signedIn->prompts.Calls.size(), size_t{1});
        QCOMPARE(signedIn->prompts.Calls[0].Text,
                 QStringLiteral("ask.txt has changes that are not saved. Load it again from the "
                                "host and lose them?"));
        QCOMPARE(signedIn->prompts.Calls[0].Buttons, TMsgButtons::YesNo);
        signedIn->prompts.QueueYes();
        QTest::mouseClick(Named<QPushButton>(w, "Reload File"), Qt::LeftButton);
        QCOMPARE(Box(w)->toPlainText(), QStringLiteral("kept\n"));
        QVERIFY(!Save(w)->isEnabled());

        QTest::keyClicks(Box(w), QStringLiteral("x"));
        signedIn->prompts.Calls.clear();
        signedIn->prompts.QueueNo();
        Key(w, Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(signedIn->prompts.Calls.size(), size_t{1});
        QCOMPARE(signedIn->prompts.Calls[0].Text,
                 QStringLiteral("ask.txt has changes that are not saved. Close it and lose them?"));
        signedIn->prompts.QueueYes();
        Key(w, Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QCOMPARE(OnHost("ask.txt"), Hex("kept\n"));

        // Two windows at once, each on its own; Ctrl+W without changes closes
        // without a question.
        QPointer<ui::TextEditorWindow> a = Open("ask.txt");
        QPointer<ui::TextEditorWindow> b = Open("ask.txt");
        QVERIFY(a && b);
        QTest::keyClicks(Box(a), QStringLiteral("a"));
        QVERIFY(!Save(b)->isEnabled());
        Key(b, Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(b.isNull());
        QVERIFY(a);
        Dispose(a);
    }

    // A file that cannot be read opens with the reason in red, read-only,
    // and never saves.
    void unreadableFileShowsWhy() {
        test::HostShell(QStringLiteral("printf 'caf\\351' > ~/Servers/work/latin1.txt"));
        QPointer<ui::TextEditorWindow> w = Open("latin1.txt");
        QVERIFY(w);
        auto* why = w->findChild<QLabel*>(QStringLiteral("loadErrorLabel"));
        QVERIFY(why->isVisible());
        const QString text = QStringLiteral(
            "latin1.txt cannot be edited: it is not text (it holds bytes that are not UTF-8). It "
            "will not be saved over.");
        QCOMPARE(why->text(), text);
        QCOMPARE(why->accessibleName(), text);
        QVERIFY(Box(w)->isReadOnly());
        QTest::keyClicks(Box(w), QStringLiteral("typed"));
        QCOMPARE(Box(w)->toPlainText(), QString());
        QVERIFY(!Save(w)->isEnabled());
        Key(w, Qt::Key_S, Qt::ControlModifier);
        test::SaveShot(*w, "text-editor-unreadable");
        QCOMPARE(OnHost("latin1.txt"), QStringLiteral("636166e9"));
        Dispose(w);
    }
};

QTEST_MAIN(TextEditorWindowTest)
#include "TextEditorWindowTest.moc"
