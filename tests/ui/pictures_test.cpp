// The pictures compiled into the program: at scale 1 the PNG files in assets/, pixel
// for pixel (the bare pixel rows the program reads must be remade when a PNG
// changes); above 1 and for the window icon, the pictures rendered from the SVG files
// at build time, at the screen's own resolution.
#include <QtTest>

#include "ui/pictures.h"

using namespace tesmoro::ui;

namespace {

// The pixels alone, whatever scale they are drawn at, as the screen gets them:
// premultiplied, so that a pixel nearly transparent compares as it shows.
QImage argb(const QImage& image) {
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

QImage source(const QString& folder, const QString& name) {
    return argb(QImage(folder + QLatin1Char('/') + name));
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void matchTheirSources_data();
    void matchTheirSources();
    void fitTheScreensScale_data();
    void fitTheScreensScale();
    void iconComesInEverySize();
};

void PicturesTest::matchTheirSources_data() {
    QTest::addColumn<QPixmap>("picture");
    QTest::addColumn<QString>("source");  // kept in assets/, or rendered at build time

    const QString assets = QStringLiteral(TESMORO_ASSETS_DIR);
    const QString rendered = QStringLiteral(TESMORO_PICTURES_DIR);
    QTest::newRow("background") << backgroundPicture() << assets + "/background.png";
    QTest::newRow("icon") << iconPicture() << assets + "/tesmoro-32.png";
    QTest::newRow("background at twice the scale")
        << backgroundPicture(2) << rendered + "/background-2x.png";
    QTest::newRow("icon at twice the scale") << iconPicture(2) << rendered + "/tesmoro-64.png";
    QTest::newRow("icon at four times the scale")
        << iconPicture(4) << rendered + "/tesmoro-128.png";
}

void PicturesTest::matchTheirSources() {
    QFETCH(QPixmap, picture);
    QFETCH(QString, source);
    const QImage expected = argb(QImage(source));
    QVERIFY2(!expected.isNull(), qPrintable(source));
    QCOMPARE(argb(picture.toImage()), expected);
}

void PicturesTest::fitTheScreensScale_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("background");  // in device pixels
    QTest::addColumn<QSize>("icon");

    QTest::newRow("1") << 1.0 << QSize(400, 404) << QSize(32, 32);
    QTest::newRow("1.25") << 1.25 << QSize(500, 505) << QSize(40, 40);
    QTest::newRow("1.5") << 1.5 << QSize(600, 606) << QSize(48, 48);
    QTest::newRow("2") << 2.0 << QSize(800, 808) << QSize(64, 64);
    QTest::newRow("3") << 3.0 << QSize(1200, 1212) << QSize(96, 96);
}

// One device pixel to each of the screen's pixels, over the same logical size; above
// 1 made from the larger pictures, never by enlarging the ones for scale 1.
void PicturesTest::fitTheScreensScale() {
    QFETCH(qreal, ratio);
    QFETCH(QSize, background);
    QFETCH(QSize, icon);

    const QPixmap landscape = backgroundPicture(ratio);
    QCOMPARE(landscape.size(), background);
    QCOMPARE(landscape.devicePixelRatio(), ratio);
    QCOMPARE(landscape.deviceIndependentSize(), QSizeF(400, 404));
    const QPixmap note = iconPicture(ratio);
    QCOMPARE(note.size(), icon);
    QCOMPARE(note.devicePixelRatio(), ratio);
    QCOMPARE(note.deviceIndependentSize(), QSizeF(32, 32));
    if (ratio == 1)
        return;
    const QImage enlarged = argb(backgroundPicture().toImage().scaled(
        background, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY(argb(landscape.toImage()) != enlarged);
}

// Every size a desktop asks for, each rendered at that size: the 16-pixel one is
// no shrunk 256-pixel picture.
void PicturesTest::iconComesInEverySize() {
    const QIcon icon = programIcon();
    QList<QSize> expected;
    for (int size : kIconSizes)
        expected << QSize(size, size);
    QCOMPARE(icon.availableSizes(), expected);
    for (int size : kIconSizes) {
        const QString name = QStringLiteral("tesmoro-%1.png").arg(size);
        const QString folder =
            size == 32 ? QStringLiteral(TESMORO_ASSETS_DIR) : QStringLiteral(TESMORO_PICTURES_DIR);
        const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
        QCOMPARE(pixmap.size(), QSize(size, size));
        QVERIFY2(argb(pixmap.toImage()) == source(folder, name), qPrintable(name));
    }
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
