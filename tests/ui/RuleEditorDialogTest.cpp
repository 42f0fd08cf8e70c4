// The access rule editor, offscreen, driven through the accessible names of
// its controls, mouse and keyboard.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "AccessFixtures.h"
#include "ScriptedPrompts.h"
#include "UiTestSupport.h"
#include "access/AccessTable.h"
#include "ui/RuleEditorDialog.h"
#include "ui/Theme.h"

using namespace korvath;
using PA = TServPageAccess;
using SA = TServAccess;
using MP = TMainPerms;

namespace {

QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

TServerAccess Rule(const char* ID, bool View, TServPageAccessSet Pages, TServAccessSet Actions) {
    return test::ServerRule(ID, View, Pages, Actions);
}

// A control of W by its accessible name; null when there is none or more.
template <typename T>
T* Named(QWidget* W, const QString& Name) {
    T* found = nullptr;
    for (T* child : W->findChildren<T*>()) {
        if (child->accessibleName() != Name) continue;
        if (found != nullptr) return nullptr;
        found = child;
    }
    return found;
}

QImage IconImage(const QListWidgetItem* Item) {
    return Item->icon().pixmap(QSize(28, 28)).toImage();
}

}  // namespace

class RuleEditorDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScriptedPrompts> answers;
    const QStringList catalogue{Q("lobby"), Q("survival")};
    QIcon survivalIcon;

    // Runs the editor over Rules and Credentials; Steps act on the dialog
    // once it shows. A dialog the steps left open (a failed check) is
    // cancelled.
    bool Edit(TAccess& Rules, TCredentials& Credentials,
              const std::function<void(ui::RuleEditorDialog*)>& Steps) {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<ui::RuleEditorDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            ran = true;
            Steps(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        const bool done = ui::EditRulesInDialog(
            nullptr, Rules, Credentials, *answers,
            [this](const QString& ID) { return static_cast<int>(catalogue.indexOf(ID)); },
            [this](const QString& ID) { return ID == Q("survival") ? survivalIcon : QIcon(); });
        if (!ran) qWarning("the rule editor did not show");
        return done && ran;
    }

    static void Click(QWidget* D, const char* Name) {
        auto* b = Named<QAbstractButton>(D, Q(Name));
        QVERIFY2(b != nullptr, Name);
        // A check box takes a click on its box or text only: the box's middle.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    QString LastTitle() const {
        return answers->Calls.empty() ? QString() : answers->Calls.back().Title;
    }
    static bool Ticked(QWidget* D, const char* Name) {
        auto* b = Named<QCheckBox>(D, Q(Name));
        return b != nullptr && b->isChecked();
    }
    static QStringList Entries(ui::RuleEditorDialog* D) {
        QStringList entries;
        for (int i = 0; i < D->ruleList()->count(); ++i)
            entries.append(D->ruleList()->item(i)->text());
        return entries;
    }
    static QString ShownID(QWidget* D) {
        return D->findChild<QLabel*>(QStringLiteral("serverIdLabel"))->accessibleName();
    }

private Q_SLOTS:
    void initTestCase() {
        if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR"))
            ui::ApplyDarkTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        QPixmap red(32, 32);
        red.fill(Qt::red);
        survivalIcon = QIcon(red);
    }

    void init() { answers = std::make_unique<test::ScriptedPrompts>(); }

    void doneGivesTheEditedRules() {
        TAccess rules;  // a record that never held rules
        rules.AddServer(Rule("lobby", true, {PA::Console}, {}));
        const TCredentials connection{Q("host.example"), 22, Q("mc"), Q("secret")};
        TCredentials credentials = connection;

        QVERIFY(Edit(rules, credentials, [this](ui::RuleEditorDialog* d) {
            QCOMPARE(d->windowTitle(), Q("Minecraft Server access key gen"));
            for (const char* text : {"Access rule editor", "Edit server access key",
                                     "Server ID:", "GIVE ACCESS TO PAGES:", "User can..."}) {
                bool shown = false;
                for (QLabel* l : d->findChildren<QLabel*>()) shown = shown || l->text() == Q(text);
                QVERIFY2(shown, text);
            }
            // Every box of the rights table, and a name on every control.
            QStringList labels{Q("Allow View Server")};
            for (const auto& i : MainPermTable()) labels.append(Q(i.Label));
            for (const auto& i : PageTable()) labels.append(Q(i.Label));
            for (const auto& i : ServAccessTable()) labels.append(Q(i.Label));
            QCOMPARE(labels.size(), 31);
            for (const QString& l : labels) QVERIFY2(Named<QCheckBox>(d, l), qPrintable(l));
            for (QWidget* w : d->findChildren<QWidget*>()) {
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            }
            QCOMPARE(Entries(d), (QStringList{Q("Server Defaults"), Q("lobby")}));
            QCOMPARE(ShownID(d), Q("Server Defaults"));

            // The default rule: console page, writing commands; a main permission.
            Click(d, "Allow manage users");
            Click(d, "Console");
            Click(d, "Write commands");
            // "DANGER" answered No leaves the default rule unviewable.
            answers->QueueNo();
            Click(d, "Allow View Server");
            QVERIFY(!Ticked(d, "Allow View Server"));
            QCOMPARE(LastTitle(), Q("DANGER"));

            // A rule for a catalogue server copies the default rule, viewable.
            answers->QueueInput(Q("survival"));
            Click(d, "Add Server");
            QCOMPARE(Entries(d), (QStringList{Q("Server Defaults"), Q("lobby"), Q("survival")}));
            QCOMPARE(d->ruleList()->currentRow(), 2);
            QCOMPARE(ShownID(d), Q("survival"));
            QVERIFY(Ticked(d, "Allow View Server") && Ticked(d, "Console") &&
                    Ticked(d, "Write commands") && Ticked(d, "Allow manage users"));
            QVERIFY(!Ticked(d, "Start server"));
            // Ticked from the keyboard.
            auto* start = Named<QCheckBox>(d, Q("Start server"));
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Space);
            QVERIFY(start->isChecked());
            QCOMPARE(IconImage(d->ruleList()->item(2)).pixelColor(14, 14), QColor(Qt::red));

            // A rule for an ID no server has, with the default picture; deleted.
            answers->QueueInput(Q("ghost"));
            answers->QueueYes();
            Click(d, "Add Server");
            QCOMPARE(d->ruleList()->count(), 4);
            QCOMPARE(IconImage(d->ruleList()->item(3)), IconImage(d->ruleList()->item(0)));
            QVERIFY(IconImage(d->ruleList()->item(2)) != IconImage(d->ruleList()->item(0)));
            Click(d, "Delete");
            QCOMPARE(Entries(d), (QStringList{Q("Server Defaults"), Q("lobby"), Q("survival")}));
            QCOMPARE(ShownID(d), Q("survival"));
            QVERIFY(Ticked(d, "Start server"));

            // Showing another entry sets the boxes from its rule.
            d->ruleList()->setFocus();
            QTest::keyClick(d->ruleList(), Qt::Key_Up);
            QCOMPARE(ShownID(d), Q("lobby"));
            QVERIFY(Ticked(d, "Console") && !Ticked(d, "Write commands") &&
                    !Ticked(d, "Start server"));
            QTest::keyClick(d->ruleList(), Qt::Key_Down);
            // The whole editor fits a small screen at its own size.
            QVERIFY(d->width() <= 900 && d->height() <= 640);
            test::SaveShot(*d, "RuleEditorDialog");
            Click(d, "Done!");
        }));
        QVERIFY(answers->AllAnswered());
        QVERIFY(rules.Enabled);
        QCOMPARE(rules.FPerms, TMainPermsSet{MP::ManageUsers});
        QCOMPARE(rules.FDefaultAccess, Rule("", false, {PA::Console}, {SA::ConsoleWrite}));
        QCOMPARE(rules.FServers, (QVector<TServerAccess>{Rule("lobby", true, {PA::Console}, {}),
                                                         Rule("survival", true, {PA::Console},
                                                              {SA::ConsoleWrite, SA::Start})}));
        QCOMPARE(credentials, connection);
    }

    // "Load from" replaces the editor's connection details and appends the
    // file's rules; they reach the caller only with "Done!".
    void loadedRulesReachTheCallerOnlyWithDone_data() {
        QTest::addColumn<QString>("closeWith");
        QTest::newRow("Done!") << Q("Done!");
        QTest::newRow("Cancel") << Q("Cancel");
    }
    void loadedRulesReachTheCallerOnlyWithDone() {
        QFETCH(QString, closeWith);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(Q("given.access"));
        const TCredentials fileConnection{Q("other.example"), 2022, Q("admin"), Q("filehost")};
        TAccess fileRules;
        fileRules.FPerms = {MP::ViewUsers};
        fileRules.AddServer(Rule("creative", true, {PA::World}, {SA::DownloadWorld}));
        QVERIFY(fileRules.WriteToFile(file, Q("pw"), true, fileConnection));

        TAccess rules;
        rules.Enabled = true;
        rules.AddServer(Rule("lobby", true, {PA::Console}, {}));
        const TAccess original = rules;
        const TCredentials connection{Q("host.example"), 22, Q("mc"), Q("secret")};
        TCredentials credentials = connection;

        const bool done = Edit(rules, credentials, [&](ui::RuleEditorDialog* d) {
            Click(d, "Allow view users");
            answers->QueueFiles({file});
            answers->QueueInput(Q("pw"));
            Click(d, "Load from");
            QCOMPARE(Entries(d), (QStringList{Q("Server Defaults"), Q("lobby"), Q("creative")}));
            QCOMPARE(ShownID(d), Q("Server Defaults"));
            QVERIFY(Ticked(d, "Allow view users"));
            // "Server Defaults" cannot be deleted.
            answers->QueueOk();
            Click(d, "Delete");
            QCOMPARE(LastTitle(), Q("Can't delete default server."));
            QCOMPARE(d->ruleList()->count(), 3);
            Click(d, qPrintable(closeWith));
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(answers->AllAnswered());
        if (closeWith == Q("Done!")) {
            QVERIFY(done);
            QCOMPARE(credentials, fileConnection);
            QCOMPARE(
                rules.FServers,
                (QVector<TServerAccess>{Rule("lobby", true, {PA::Console}, {}),
                                        Rule("creative", true, {PA::World}, {SA::DownloadWorld})}));
            QCOMPARE(rules.FPerms, TMainPermsSet{MP::ViewUsers});
        } else {
            QVERIFY(!done);
            QCOMPARE(credentials, connection);
            QCOMPARE(rules.PlainText(true, connection), original.PlainText(true, connection));
            QCOMPARE(rules.Enabled, original.Enabled);
        }
    }
};

QTEST_MAIN(RuleEditorDialogTest)
#include "RuleEditorDialogTest.moc"
