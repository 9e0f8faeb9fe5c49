#include "ui/pictures.h"

#include <QImage>
#include <QResource>
#include <QString>

// The resources live in a static library, whose unreferenced registration the linker
// would drop; registering them by hand before the first look-up keeps them.
static void registerPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace tesmoro::ui {

namespace {

// The pictures are kept as bare pixel rows, which the resource compiler compresses:
// reading them needs no image decoder, and finding Qt's decoders (a look through
// its plugins) and decoding a PNG would cost more of the start than the rest of the
// pictures' work. They are made from the PNG files beside them with ImageMagick:
//   convert background.png -depth 8 rgb:background.rgb
//   convert tesmoro-32.png -depth 8 rgba:tesmoro-32.rgba
QImage rawPicture(const QString& path, int width, int height, QImage::Format format,
                  int bytesPerPixel) {
    registerPictures();
    const QByteArray pixels = QResource(path).uncompressedData();
    const qsizetype rowBytes = qsizetype(width) * bytesPerPixel;
    if (pixels.size() != rowBytes * height)
        return {};
    // The image only borrows the bytes; copy() makes it own them.
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, rowBytes,
                  format)
        .copy();
}

}  // namespace

QPixmap backgroundPicture() {
    return QPixmap::fromImage(
        rawPicture(QStringLiteral(":/background.rgb"), 400, 404, QImage::Format_RGB888, 3));
}

QPixmap iconPicture() {
    return QPixmap::fromImage(
        rawPicture(QStringLiteral(":/tesmoro-32.rgba"), 32, 32, QImage::Format_RGBA8888, 4));
}

QIcon programIcon() {
    return QIcon(iconPicture());
}

}  // namespace tesmoro::ui
