// The contrast ratio of two colours and the choice of a text colour that reads.
#include <QtTest>

#include "ui/contrast.h"

using namespace tesmoro::ui;

// Checks contrastRatio against ratios worked out beforehand, and readableTextColour against the
// colour it should pick.
class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void measuresTheRatio_data();
    void measuresTheRatio();
    void choosesAColourThatReads_data();
    void choosesAColourThatReads();
};

void ContrastTest::measuresTheRatio_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // Black against white gives 21, the largest ratio there is, and two equal colours give 1.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one colour") << QColor(0x32, 0x32, 0x32) << QColor(0x32, 0x32, 0x32) << 1.0;
    QTest::newRow("black on Adwaita's dark window")
        << QColor(Qt::black) << QColor(0x32, 0x32, 0x32) << 1.64;
    // This grey against white lands just above 4.5, the threshold the choice rows test at "at the
    // line".
    QTest::newRow("mid grey on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    // Green weighs most in lightness, blue least.
    QTest::newRow("pure green on black") << QColor(Qt::green) << QColor(Qt::black) << 15.3;
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    // Fully transparent black still measures as black, so only the colour channels count.
    QTest::newRow("alpha is ignored") << QColor(0, 0, 0, 0) << QColor(Qt::white) << 21.0;
}

void ContrastTest::measuresTheRatio() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The tolerance of 0.01 fits the two decimals of the table. On failure, the measured ratio is
    // printed.
    QVERIFY2(std::abs(contrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(a, b))));
}

void ContrastTest::choosesAColourThatReads_data() {
    QTest::addColumn<QColor>("preferred");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("fallback");
    QTest::addColumn<QColor>("chosen");

    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor light(0xee, 0xee, 0xec);
    const QColor dark(0x32, 0x32, 0x32);
    // The preferred colour is chosen when it reads. Otherwise the fallback is chosen when it
    // reads. When neither does, black or white is chosen to suit the background.
    QTest::newRow("preferred reads") << black << white << light << black;
    QTest::newRow("fallback reads") << black << dark << light << light;
    // Neither dark colour reads on the dark background, so white is chosen.
    QTest::newRow("neither reads, dark background") << black << dark << dark << white;
    // Neither light colour reads on the light background, so black is chosen.
    QTest::newRow("neither reads, light background") << white << light << light << black;
    // Just at the line: mid grey on white reads at 4.54.
    QTest::newRow("at the line") << QColor(0x76, 0x76, 0x76) << white << black
                                 << QColor(0x76, 0x76, 0x76);
    // Against white, 0x77 grey measures about 4.48, just under 4.5, so the fallback black is
    // taken.
    QTest::newRow("just under it") << QColor(0x77, 0x77, 0x77) << white << black << black;
}

void ContrastTest::choosesAColourThatReads() {
    QFETCH(QColor, preferred);
    QFETCH(QColor, background);
    QFETCH(QColor, fallback);
    QFETCH(QColor, chosen);
    QCOMPARE(readableTextColour(preferred, background, fallback), chosen);
}

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
