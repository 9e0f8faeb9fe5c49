#include "ui/pictures.h"

#include <QImage>
#include <QResource>
#include <QString>
#include <QSysInfo>
#include <cmath>

// The resources live in a static library, whose unreferenced registration the linker
// would drop; registering them by hand before the first look-up keeps them.
static void registerPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

namespace tesmoro::ui {

namespace {

constexpr int kBackgroundWidth = 400;
constexpr int kBackgroundHeight = 404;
constexpr int kIconSize = 32;

// The pictures are kept as bare pixel rows, which the resource compiler compresses:
// reading them needs no image decoder, where finding Qt's decoders (a look through
// its plugins) and decoding a PNG took more of the start than the rest of the
// pictures' work. The two used at scale 1 are made from the PNG files beside them
// with ImageMagick:
//   convert background.png -depth 8 bgra:background.bgra
//   convert tesmoro-32.png -depth 8 rgba:tesmoro-32.rgba
// the others from the SVG files at build time (ui/CMakeLists.txt).
// The image reads the uncompressed bytes where they are (in the program itself when
// they are kept uncompressed), never writes to them, and frees them with itself.
QImage rawPicture(const QString& path, int width, int height, QImage::Format format) {
    registerPictures();
    auto* pixels = new QByteArray(QResource(path).uncompressedData());
    const qsizetype rowBytes = qsizetype(width) * 4;
    if (pixels->size() != rowBytes * height) {
        delete pixels;
        return {};
    }
    return QImage(
        reinterpret_cast<const uchar*>(pixels->constData()), width, height, rowBytes, format,
        [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, pixels);
}

// Blue, green, red and alpha (255 for the background) in each pixel's bytes: on a
// little-endian machine that is the layout the screen's pixmaps use, so nothing is
// converted but, for an icon, the premultiplying of alpha, which Qt does fast.
QImage rawBgra(const QString& path, int width, int height, QImage::Format littleEndianFormat) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        return rawPicture(path, width, height, littleEndianFormat);
    }
    return rawPicture(path, width, height, QImage::Format_RGBA8888).rgbSwapped();
}

QImage rawBackground(const QString& path, int width, int height) {
    return rawBgra(path, width, height, QImage::Format_RGB32);
}

// The icon kept in assets/ holds red, green, blue and alpha; the rendered ones blue,
// green, red and alpha.
QImage rawIcon(int size) {
    if (size == kIconSize) {
        return rawPicture(QStringLiteral(":/tesmoro-32.rgba"), size, size, QImage::Format_RGBA8888);
    }
    return rawBgra(QStringLiteral(":/tesmoro-%1.bgra").arg(size), size, size,
                   QImage::Format_ARGB32);
}

// `image` drawn with `ratio` device pixels to a logical pixel, over `width` x `height`
// logical ones: scaled smoothly when its size is not already the one needed.
QPixmap forRatio(QImage image, int width, int height, qreal ratio) {
    const QSize device(qRound(width * ratio), qRound(height * ratio));
    if (image.size() != device)
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QPixmap backgroundPicture(qreal ratio) {
    if (ratio <= 1) {
        return QPixmap::fromImage(rawBackground(QStringLiteral(":/background.bgra"),
                                                kBackgroundWidth, kBackgroundHeight));
    }
    return forRatio(rawBackground(QStringLiteral(":/background-2x.bgra"), 2 * kBackgroundWidth,
                                  2 * kBackgroundHeight),
                    kBackgroundWidth, kBackgroundHeight, ratio);
}

QPixmap iconPicture(qreal ratio) {
    if (ratio <= 1)
        return QPixmap::fromImage(rawIcon(kIconSize));
    // The smallest icon that needs no enlarging, else the largest.
    int source = kIconSizes[std::size(kIconSizes) - 1];
    for (int size : kIconSizes) {
        if (size >= kIconSize * ratio) {
            source = size;
            break;
        }
    }
    return forRatio(rawIcon(source), kIconSize, kIconSize, ratio);
}

QPixmap messageSign(bool warning, qreal ratio) {
    const QString name = warning ? QStringLiteral("warning") : QStringLiteral("information");
    const int size = ratio <= 1 ? kIconSize : 2 * kIconSize;
    const QImage image = rawBgra(QStringLiteral(":/%1-%2.bgra").arg(name).arg(size), size, size,
                                 QImage::Format_ARGB32);
    if (ratio <= 1)
        return QPixmap::fromImage(image);
    return forRatio(image, kIconSize, kIconSize, ratio);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(rawIcon(size)));
    return icon;
}

}  // namespace tesmoro::ui
