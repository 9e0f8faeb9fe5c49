// The message box the platform layer shows, built and shown without its modal loop:
// wide enough for its caption, one OK button, its icon, and a detail that wraps.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

#include "engine/messages.h"
#include "ui/qt_platform.h"

using namespace tesmoro;
using namespace tesmoro::ui;

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void showsTextDetailAndOneButton_data();
    void showsTextDetailAndOneButton();
};

void MessageBoxTest::showsTextDetailAndOneButton_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");

    const QString longFolder = QStringLiteral("/") + QString(300, QLatin1Char('d'));
    QTest::newRow("short refusal") << int(MessageKind::Warning) << "分"
                                   << "";
    QTest::newRow("completion") << int(MessageKind::Information) << messages::kJobCompleted << "";
    QTest::newRow("failure with a path") << int(MessageKind::Warning) << messages::kJobFailed
                                         << "无法创建“/music/out/song1.lrc”：文件或文件夹不存在";
    QTest::newRow("failure with a path longer than the screen")
        << int(MessageKind::Warning) << messages::kJobFailed
        << QStringLiteral("无法创建“%1/song1.lrc”：文件或文件夹不存在").arg(longFolder);
    QTest::newRow("failure with markup in a file name")
        << int(MessageKind::Warning) << messages::kJobFailed
        << "无法打开“/music/<b>晚风</b>.lrc”：文件或文件夹不存在";
}

void MessageBoxTest::showsTextDetailAndOneButton() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, detail);

    const auto box = makeMessageBox(nullptr, MessageKind(kind), text, detail);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QCOMPARE(box->windowTitle(), QStringLiteral("Tesmoro"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->icon(), MessageKind(kind) == MessageKind::Warning ? QMessageBox::Warning
                                                                    : QMessageBox::Information);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
    QVERIFY(box->width() >= kMessageBoxMinimumWidth);
    QVERIFY(box->width() <= box->screen()->availableGeometry().width());

    // The detail reads as given, with break chances that draw as nothing.
    QString shown = box->informativeText();
    shown.remove(QChar(0x200B));
    QCOMPARE(shown, detail);
    if (detail.isEmpty())
        return;
    // Wrapped at the box's width, every line of it within the box.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label != nullptr);
    QVERIFY(label->geometry().right() < box->width());
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    // A file name is shown as it is, never read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
