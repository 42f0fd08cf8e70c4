/*
 * Maps each TPicture to an SVG path in the compiled-in resource, registering that resource first,
 * and renders it either into a square transparent image or as a QIcon. IconButton builds a flat
 * tool button around an icon.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

// Kept outside the namespace, because Q_INIT_RESOURCE has to run at global scope.
static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace korvath::ui {

namespace {
QString PicturePath(TPicture Which) {
    InitPictureResources();
    switch (Which) {
        case TPicture::Product:
            return QStringLiteral(":/icons/korvath.svg");
        case TPicture::Running:
            return QStringLiteral(":/icons/running.svg");
        case TPicture::New:
            return QStringLiteral(":/icons/new.svg");
        case TPicture::Reload:
            return QStringLiteral(":/icons/reload.svg");
        case TPicture::Users:
            return QStringLiteral(":/icons/users.svg");
        case TPicture::About:
            return QStringLiteral(":/icons/about.svg");
        case TPicture::LogOff:
            return QStringLiteral(":/icons/logoff.svg");
        case TPicture::Eye:
            return QStringLiteral(":/icons/eye.svg");
    }
    // Reached only for a value outside the enum, giving an empty path.
    return {};
}
}  // namespace

QImage BuiltInPicture(TPicture Which, int Size) {
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill gives the image a clear background, so only the SVG's own shapes show.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(PicturePath(Which));
    QPainter painter(&image);
    // The renderer scales the SVG to fill the whole Size x Size image.
    renderer.render(&painter);
    return image;
}

QIcon BuiltInIcon(TPicture Which) {
    return QIcon(PicturePath(Which));
}

QToolButton* IconButton(const QIcon& Icon, const QString& Name, const QString& ObjectName,
                        QWidget* Parent) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(ObjectName);
    b->setIcon(Icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    // The same Name serves as both the tool tip and the accessible name.
    b->setToolTip(Name);
    b->setAccessibleName(Name);
    return b;
}

}  // namespace korvath::ui
