/*
 * Paints a 64 x 64 gradient pixel by pixel and returns it encoded as PNG bytes held in memory.
 */
#include "BenchIcon.h"

#include <QBuffer>
#include <QImage>

namespace korvath::bench {

QByteArray IconPng() {
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace korvath::bench
