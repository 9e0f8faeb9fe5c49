// The pictures compiled into the program are the PNG files in assets/, pixel for
// pixel: the bare pixel rows the program reads must be remade when a PNG changes.
#include <QtTest>

#include "ui/pictures.h"

using namespace tesmoro::ui;

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void matchTheirSources_data();
    void matchTheirSources();
};

void PicturesTest::matchTheirSources_data() {
    QTest::addColumn<QPixmap>("picture");
    QTest::addColumn<QString>("source");
    QTest::newRow("background") << backgroundPicture() << "background.png";
    QTest::newRow("icon") << iconPicture() << "tesmoro-32.png";
}

void PicturesTest::matchTheirSources() {
    QFETCH(QPixmap, picture);
    QFETCH(QString, source);
    const QImage expected = QImage(QStringLiteral(TESMORO_ASSETS_DIR "/") + source)
                                .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32), expected);
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
