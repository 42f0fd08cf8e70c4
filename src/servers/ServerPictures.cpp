/*
 * Renders one of two SVG pictures from the program's resources into a square image of the asked
 * size.
 */
#include "servers/ServerPictures.h"

#include <QPainter>
#include <QSvgRenderer>

static void InitServerPictureResources() {
    Q_INIT_RESOURCE(serverpictures);
}

namespace korvath {

QImage ServerPicture(TServerPicture Which, int Size) {
    InitServerPictureResources();
    const QString path = Which == TServerPicture::Lock ? QStringLiteral(":/servers/lock.svg")
                                                       : QStringLiteral(":/servers/server.svg");
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // New QImage pixels are uninitialised; filling them transparent keeps whatever the SVG leaves
    // undrawn see-through.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

}  // namespace korvath
