/*
 * Builds a scrollable page of three group boxes: server fields, status fields with Start, Stop and
 * Terminate buttons, and settings laid out in two pairs of columns. Each value is a selectable
 * label filed in FFields under its caption. The constructor creates every label once from the
 * caption lists of TServerInformation. ShowServer later finds each label again by the caption of
 * the field it is given, so the captions it receives must match those lists. FieldText reads a
 * label back by caption.
 */
#include "ui/pages/InformationPage.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <utility>

#include "config/ServerProperties.h"
#include "servers/ServerInformation.h"
#include "servers/ServerLifecycle.h"
#include "session/ClientSession.h"
#include "ui/PageKit.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// A label that shows the value of a field: named after the field (without
// its colon), its value also its accessible description, so that a screen
// reader says both.
QLabel* ValueLabel(const QString& AccessibleName, QWidget* Parent) {
    auto* value = new QLabel(Parent);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The caption is copied first because remove() changes the string in place; "Name:" gives the
    // accessible name "Name".
    value->setAccessibleName(QString(AccessibleName).remove(QLatin1Char(':')).trimmed());
    return value;
}

void ShowValue(QLabel* Label, const QString& Text) {
    Label->setText(Text);
    Label->setAccessibleDescription(Text);
}

}  // namespace

InformationPage::InformationPage(const PageContext& Context, QWidget* Parent)
    : QScrollArea(Parent), FContext(Context) {
    // Read after SetUpScrollPage so that the group boxes below are parented to the page's scrolled
    // content.
    QGridLayout* grid = SetUpScrollPage(*this, QStringLiteral("informationPage"));
    QWidget* content = widget();

    auto* server = new QGroupBox(QStringLiteral("Server"), content);
    auto* serverForm = new QFormLayout(server);
    serverForm->setHorizontalSpacing(18);
    // The FFields key is the caption exactly as listed, colon included, and ShowServer must look
    // it up by that same string.
    for (const QString& caption : TServerInformation::ServerFieldCaptions())
        serverForm->addRow(DimLabel(caption, server), AddValue(caption, server));

    auto* status = new QGroupBox(QStringLiteral("Status"), content);
    auto* statusLayout = new QVBoxLayout(status);
    // Created without a parent; it is owned once it is added to statusLayout below.
    auto* statusForm = new QFormLayout;
    statusForm->setHorizontalSpacing(18);
    for (const QString& caption : TServerInformation::StatusFieldCaptions())
        statusForm->addRow(DimLabel(caption, status), AddValue(caption, status));
    statusLayout->addLayout(statusForm);
    auto* buttons = new QHBoxLayout;
    using L = TServerLifecycle;
    // Each button runs its lifecycle action on the shared session state, and ShowServer decides
    // which of them are enabled.
    FStartButton = LifecycleButton(FContext.State, QStringLiteral("Start"),
                                   QStringLiteral("startButton"), &L::Start, status);
    FStopButton = LifecycleButton(FContext.State, QStringLiteral("Stop"),
                                  QStringLiteral("stopButton"), &L::Stop, status);
    FTerminateButton = LifecycleButton(FContext.State, QStringLiteral("Terminate"),
                                       QStringLiteral("terminateButton"), &L::Terminate, status);
    FTerminateButton->setToolTip(QStringLiteral("End the server at once, without saving"));
    for (QPushButton* b : {FStartButton, FStopButton, FTerminateButton}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    statusLayout->addLayout(buttons);
    statusLayout->addStretch();

    auto* settings = new QGroupBox(QStringLiteral("Settings"), content);
    auto* settingsGrid = new QGridLayout(settings);
    settingsGrid->setHorizontalSpacing(18);
    settingsGrid->setVerticalSpacing(8);
    const QStringList settingCaptions = TServerInformation::SettingCaptions();
    // half is the number of rows, rounded up: with 7 captions half is 4, so captions 0 to 3 fill
    // columns 0 and 1 in rows 0 to 3, and captions 4 to 6 fill columns 2 and 3 in rows 0 to 2.
    // With no captions the loop never runs, so nothing is divided by zero.
    const int half = static_cast<int>(settingCaptions.size() + 1) / 2;
    for (int i = 0; i < settingCaptions.size(); ++i) {
        const QString& caption = settingCaptions[i];
        auto* value = ValueLabel(caption.trimmed(), settings);
        const int col = (i / half) * 2;
        settingsGrid->addWidget(DimLabel(caption, settings), i % half, col);
        settingsGrid->addWidget(value, i % half, col + 1);
        // The key is the untrimmed caption, as in AddValue.
        FFields.insert(caption, value);
    }
    // Only the value columns 1 and 3 take spare width; the caption columns keep their natural
    // size.
    settingsGrid->setColumnStretch(1, 1);
    settingsGrid->setColumnStretch(3, 1);

    grid->addWidget(server, 0, 0);
    grid->addWidget(status, 0, 1);
    grid->addWidget(settings, 1, 0, 1, 2);
    // The empty row 2 takes the spare height, which keeps the groups at the top; the columns share
    // width 3 to 2.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
}

QLabel* InformationPage::AddValue(const QString& FieldCaption, QWidget* Parent) {
    QLabel* value = ValueLabel(FieldCaption, Parent);
    FFields.insert(FieldCaption, value);
    return value;
}

QString InformationPage::FieldText(const QString& FieldCaption) const {
    QLabel* l = FFields.value(FieldCaption);
    // value() does not insert, so an unknown caption returns an empty string and leaves FFields
    // unchanged.
    return l != nullptr ? l->text() : QString();
}

void InformationPage::ShowServer() {
    const TServerInformation info = TServerInformation::Describe(FContext.State.Servers);
    for (const QList<TInformationField>* group : {&info.ServerFields, &info.StatusFields})
        for (const TInformationField& field : *group)
            ShowValue(FFields[field.Caption], field.Value);
    // Colours the status value by the running state; this relies on a field captioned exactly
    // "Server Status".
    FFields[QStringLiteral("Server Status")]->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;")
            .arg((info.Running ? Colors::Running : Colors::Warning).name()));
    // Start is usable only while the server is stopped; Stop and Terminate are usable only while
    // it runs.
    FStartButton->setEnabled(!info.Running);
    FStopButton->setEnabled(info.Running);
    FTerminateButton->setEnabled(info.Running);

    TServerProperties properties(FContext.State.Transfer, FContext.State.Servers);
    // std::exchange hands over the pending PropertiesAhead and resets it to nullopt, so it is used
    // by one load only.
    properties.LoadServerProperties(std::exchange(FContext.State.PropertiesAhead, std::nullopt));
    // The lambda holds properties by reference, which is valid because Settings is called inside
    // this scope.
    const auto property = [&properties](const QString& Key) {
        return properties.GetServerProperty(Key);
    };
    for (const TInformationField& field : TServerInformation::Settings(property))
        ShowValue(FFields[field.Caption], field.Value);
}

// One wheel step moves the page by a quarter of the wheel's delta.
void InformationPage::wheelEvent(QWheelEvent* Event) {
    const bool horizontal = Event->modifiers() & Qt::ShiftModifier;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // The y delta is used unless it is zero, so a wheel that reports only x still scrolls.
    const int delta =
        Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    // A delta of 120 moves the bar by 30; a positive delta lowers the value, which scrolls up or
    // left.
    bar->setValue(bar->value() - delta / 4);
    // The event is accepted so it is not passed on to a parent.
    Event->accept();
}

}  // namespace korvath::ui
