// Both windows at twice the scale (QT_SCALE_FACTOR=2, set by the test's environment):
// every control keeps its place in logical pixels.
#include <QtTest>

#include "tests/support/fake_platform.h"
#include "tests/ui/control_places.h"
#include "ui/about_window.h"
#include "ui/main_window.h"

using namespace tesmoro::ui;

class ScaledLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void runsAtTwiceTheScale();
    void controlsKeepTheirPlaces();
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

QTEST_MAIN(ScaledLayoutTest)
#include "scaled_layout_test.moc"
