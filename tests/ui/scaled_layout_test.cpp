// Both windows at twice the scale (QT_SCALE_FACTOR=2, set by the test's environment):
// every control keeps its place in logical pixels, and the pictures are drawn from
// the ones made for twice the scale.
#include <QLabel>
#include <QtTest>

#include "tests/support/fake_platform.h"
#include "tests/ui/control_places.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/pictures.h"

using namespace tesmoro::ui;

class ScaledLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void runsAtTwiceTheScale();
    void controlsKeepTheirPlaces();
    void picturesAreDrawnSharp();
};

void ScaledLayoutTest::runsAtTwiceTheScale() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void ScaledLayoutTest::controlsKeepTheirPlaces() {
    FakePlatform platform;
    MainWindow main(platform, [] { return std::filesystem::temp_directory_path(); });
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    AboutWindow about(platform);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QCOMPARE(main.size(), test::kMainClientSize);
    QCOMPARE(about.size(), test::kAboutClientSize);
    test::checkPlaces(main, test::kMainPlaces);
    if (QTest::currentTestFailed()) {
        return;
    }
    test::checkPlaces(about, test::kAboutPlaces);
}

// The pixels compared are the program's own pictures, not text or a theme's drawing,
// so they are the same offscreen and on any screen.
void ScaledLayoutTest::picturesAreDrawnSharp() {
    FakePlatform platform;
    MainWindow main(platform, [] { return std::filesystem::temp_directory_path(); });
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QImage shown = main.grab().toImage();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    // The top left corner, where no control stands, 15 logical pixels square.
    const QRect corner(0, 0, 30, 30);
    const QImage picture = backgroundPicture(2).toImage();
    QCOMPARE(shown.copy(corner).convertToFormat(QImage::Format_RGB32),
             picture.copy(corner).convertToFormat(QImage::Format_RGB32));

    AboutWindow about(platform);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* icon = about.findChild<QLabel*>(QStringLiteral("picIcon"));
    QVERIFY(icon != nullptr);
    QCOMPARE(icon->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(icon->pixmap().toImage(), iconPicture(2).toImage());
}

QTEST_MAIN(ScaledLayoutTest)
#include "scaled_layout_test.moc"
