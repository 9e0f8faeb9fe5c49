// Where a window's frame goes on a screen: centred, and never with its title bar off
// the available area.
#include <QtTest>

#include "ui/window_placement.h"

using namespace tesmoro::ui;

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void centresTheFrame_data();
    void centresTheFrame();
};

void WindowPlacementTest::centresTheFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("topLeft");

    // The main window (399 x 403) under a 24-px title bar and 1-px borders.
    const QSize mainFrame(401, 428);
    QTest::newRow("whole screen") << mainFrame << QRect(0, 0, 1024, 768) << QPoint(311, 170);
    QTest::newRow("panel on top") << mainFrame << QRect(0, 32, 1024, 736) << QPoint(311, 186);
    QTest::newRow("second screen to the right")
        << mainFrame << QRect(1920, 0, 1280, 1024) << QPoint(2359, 298);
    // Scale 2 on a 1024 x 768 screen leaves 512 x 384 logical pixels: too low for the
    // window, which then hangs over the bottom with its title bar at the top.
    QTest::newRow("taller than the screen") << mainFrame << QRect(0, 0, 512, 384) << QPoint(55, 0);
    QTest::newRow("larger both ways, below a panel")
        << mainFrame << QRect(0, 20, 300, 300) << QPoint(0, 20);
    QTest::newRow("exactly the screen")
        << QSize(300, 200) << QRect(10, 10, 300, 200) << QPoint(10, 10);
}

void WindowPlacementTest::centresTheFrame() {
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, topLeft);
    QCOMPARE(centredFramePosition(frame, available), topLeft);
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
