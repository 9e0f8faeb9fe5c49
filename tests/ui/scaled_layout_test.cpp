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
    for (const test::ControlPlace& c : test::kMainPlaces) {
        auto* control = main.findChild<QWidget*>(QLatin1String(c.name));
        QVERIFY2(control != nullptr, c.name);
        QCOMPARE(control->geometry(), test::pixelRect(c));
    }
    for (const test::ControlPlace& c : test::kAboutPlaces) {
        auto* control = about.findChild<QWidget*>(QLatin1String(c.name));
        QVERIFY2(control != nullptr, c.name);
        QCOMPARE(control->geometry(), test::pixelRect(c));
    }
}

QTEST_MAIN(ScaledLayoutTest)
#include "scaled_layout_test.moc"
