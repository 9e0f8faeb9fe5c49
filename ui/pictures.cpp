#include "ui/pictures.h"

#include <QImage>
#include <QResource>
#include <QString>
#include <QSysInfo>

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
// reading them needs no image decoder, where finding Qt's decoders (a look through
// its plugins) and decoding a PNG took more of the start than the rest of the
// pictures' work. They are made from the PNG files beside them with ImageMagick:
//   convert background.png -depth 8 bgra:background.bgra
//   convert tesmoro-32.png -depth 8 rgba:tesmoro-32.rgba
// The image reads the uncompressed bytes where they are and frees them with itself.
QImage rawPicture(const QString& path, int width, int height, QImage::Format format) {
    registerPictures();
    auto* pixels = new QByteArray(QResource(path).uncompressedData());
    const qsizetype rowBytes = qsizetype(width) * 4;
    if (pixels->size() != rowBytes * height) {
        delete pixels;
        return {};
    }
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), width, height, rowBytes, format,
        [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, pixels);
}

}  // namespace

// Blue, green, red and 255 in each pixel's bytes: on a little-endian machine that is
// the layout the screen's pixmaps use, so nothing is converted.
QPixmap backgroundPicture() {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        return QPixmap::fromImage(
            rawPicture(QStringLiteral(":/background.bgra"), 400, 404, QImage::Format_RGB32));
    }
    return QPixmap::fromImage(
        rawPicture(QStringLiteral(":/background.bgra"), 400, 404, QImage::Format_RGBA8888)
            .rgbSwapped());
}

QPixmap iconPicture() {
    return QPixmap::fromImage(
        rawPicture(QStringLiteral(":/tesmoro-32.rgba"), 32, 32, QImage::Format_RGBA8888));
}

QIcon programIcon() {
    return QIcon(iconPicture());
}

}  // namespace tesmoro::ui
