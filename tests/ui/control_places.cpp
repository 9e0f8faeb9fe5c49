/*
 * Turns the tables of control places into Qt Test data rows and geometry checks: addPlaceRows
 * fills a data function with each control's pixel rectangle, and checkPlace and checkPlaces
 * compare a shown window's named children against those rectangles.
 */
#include "tests/ui/control_places.h"

#include <QWidget>
#include <QtTest>

namespace tesmoro::ui::test {

void addPlaceRows(std::span<const ControlPlace> places) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    for (const ControlPlace& c : places) {
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << pixelRect(c);
    }
}

void checkPlace(const QWidget& window, const QString& name, const QRect& place) {
    const auto* control = window.findChild<const QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    QCOMPARE(control->geometry(), place);
}

void checkPlaces(const QWidget& window, std::span<const ControlPlace> places) {
    for (const ControlPlace& c : places) {
        checkPlace(window, QString::fromLatin1(c.name), pixelRect(c));
        // QVERIFY2 and QCOMPARE return only from checkPlace, so the loop reads the failure flag
        // itself to stop after the first wrong control.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

}  // namespace tesmoro::ui::test
