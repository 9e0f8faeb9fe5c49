// The message box the platform layer shows, built and shown without its modal loop:
// wide enough for its caption, one OK button, its icon, and a detail that wraps
// where a path may break, shows whole, and is selected, copied and read as text.
#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "engine/messages.h"
#include "ui/detail_view.h"
#include "ui/qt_platform.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

const QString kLongFolder = QStringLiteral("/") + QString(300, QLatin1Char('d'));

// The text of each line the view shows, in order.
QStringList shownLines(const QTextEdit& view) {
    QStringList lines;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

// Characters that draw as nothing and that no detail holds: format characters such as
// U+200B, and control characters.
bool hasInvisibleCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void showsTextDetailAndOneButton_data();
    void showsTextDetailAndOneButton();
    void wrapsPathsWhereTheyMayBreak_data();
    void wrapsPathsWhereTheyMayBreak();
    void detailIsSelectedAndCopied_data();
    void detailIsSelectedAndCopied();
    void assistiveToolsReadTheDetail();
    void keysStillCloseTheBox_data();
    void keysStillCloseTheBox();
};

void MessageBoxTest::showsTextDetailAndOneButton_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");

    QTest::newRow("short refusal") << int(MessageKind::Warning) << "分"
                                   << "";
    QTest::newRow("completion") << int(MessageKind::Information) << messages::kJobCompleted << "";
    QTest::newRow("failure with a path") << int(MessageKind::Warning) << messages::kJobFailed
                                         << "无法创建“/music/out/song1.lrc”：文件或文件夹不存在";
    QTest::newRow("failure with a path longer than the screen")
        << int(MessageKind::Warning) << messages::kJobFailed
        << QStringLiteral("无法创建“%1/song1.lrc”：文件或文件夹不存在").arg(kLongFolder);
    QTest::newRow("failure with markup in a file name")
        << int(MessageKind::Warning) << messages::kJobFailed
        << "无法打开“/music/<b>晚风</b>.lrc”：文件或文件夹不存在";
    // Far more than the screen holds: the detail scrolls, whole, within the screen.
    QTest::newRow("failure with a path of a thousand lines")
        << int(MessageKind::Warning) << messages::kJobFailed
        << QStringLiteral("无法打开“%1/a.lrc”").arg(QString(40000, QLatin1Char('d')));
    QTest::newRow("failure with a path of many folders")
        << int(MessageKind::Warning) << messages::kJobFailed
        << QStringLiteral("无法创建“%1song1.lrc”：磁盘已满")
               .arg(QStringLiteral("/home/someone/音乐/lessons/").repeated(12));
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
    QVERIFY(box->height() <= box->screen()->availableGeometry().height());

    auto* view = box->findChild<DetailView*>(QStringLiteral("Detail"));
    QCOMPARE(view != nullptr, !detail.isEmpty());
    if (view == nullptr)
        return;
    // The detail is the text as given, nothing inserted and nothing read as markup.
    QCOMPARE(view->toPlainText(), detail);
    QVERIFY(!hasInvisibleCharacters(view->toPlainText()));
    QCOMPARE(shownLines(*view).join(QString()), detail);
    // Under the main text, inside the box, with every line in sight.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QVERIFY(view->geometry().top() >= label->geometry().bottom());
    QVERIFY(view->geometry().right() < box->width());
    const bool fitsHalfTheScreen = detail.size() < 10000;
    QCOMPARE(view->verticalScrollBar()->maximum() == 0, fitsHalfTheScreen);
    QVERIFY(view->isReadOnly());
}

void MessageBoxTest::wrapsPathsWhereTheyMayBreak_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("whole");  // pieces that must stay on one line

    QTest::newRow("after a slash")
        << QStringLiteral(
               "无法创建“/home/someone/music/lessons/spring/week-one/evening/"
               "recordings/song1.lrc”：文件或文件夹不存在")
        << QStringList{"someone", "lessons", "recordings", "song1.lrc"};
    QTest::newRow("between words")
        << QStringLiteral(
               "无法读取“/tmp/a.lrc”：Input/output error while reading the "
               "very long file name that the system reported back")
        << QStringList{"Input", "reading", "reported", "a.lrc"};
    // A name longer than a line has to break inside; the file name after it does not.
    QTest::newRow("a name longer than a line")
        << QStringLiteral("无法创建“%1/song1.lrc”：文件或文件夹不存在").arg(kLongFolder)
        << QStringList{"song1.lrc"};
}

// Lines break after "/" and between words, so that a file name such as "song1.lrc"
// is never split as ".lr" and "c"; nothing of the path is cut.
void MessageBoxTest::wrapsPathsWhereTheyMayBreak() {
    QFETCH(QString, detail);
    QFETCH(QStringList, whole);

    const auto box = makeMessageBox(nullptr, MessageKind::Warning, messages::kJobFailed, detail);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* view = box->findChild<DetailView*>(QStringLiteral("Detail"));
    QVERIFY(view != nullptr);

    const QStringList lines = shownLines(*view);
    QVERIFY2(lines.size() > 1, "the detail wraps");
    QCOMPARE(lines.join(QString()), detail);
    for (const QString& piece : whole) {
        const bool onOneLine = std::any_of(
            lines.begin(), lines.end(), [&piece](const QString& l) { return l.contains(piece); });
        QVERIFY2(onOneLine, qPrintable(piece + QStringLiteral(" is split: ") +
                                       lines.join(QStringLiteral(" | "))));
    }
    // A line ends after "/", at a space, or beside a Chinese character or a quote;
    // only the name longer than a line may end a line in its midst.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QChar last = lines[i].back();
        const QChar next = lines[i + 1].front();
        const bool fair = last == QLatin1Char('/') || last.isSpace() || last.unicode() >= 0x2000 ||
                          next.unicode() >= 0x2000 ||
                          (last == QLatin1Char('d') && next == QLatin1Char('d'));
        QVERIFY2(fair, qPrintable(QStringLiteral("break between '%1' and '%2'").arg(last, next)));
    }
    // Every line is in sight: no line runs past the right edge.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            QVERIFY(block.layout()->lineAt(i).naturalTextWidth() <= view->viewport()->width());
    }
}

void MessageBoxTest::detailIsSelectedAndCopied_data() {
    QTest::addColumn<QString>("detail");
    QTest::newRow("short") << "无法打开“/music/晚风.lrc”：文件或文件夹不存在";
    QTest::newRow("long")
        << QStringLiteral("无法创建“%1/song1.lrc”：文件或文件夹不存在").arg(kLongFolder);
}

// By keyboard: Tab from OK into the detail, select all, copy. By mouse: a drag over
// the first line selects part of it.
void MessageBoxTest::detailIsSelectedAndCopied() {
    QFETCH(QString, detail);

    const auto box = makeMessageBox(nullptr, MessageKind::Warning, messages::kJobFailed, detail);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* view = box->findChild<DetailView*>(QStringLiteral("Detail"));
    QVERIFY(view != nullptr);
    const Qt::TextInteractionFlags flags = view->textInteractionFlags();
    QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
    QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
    QVERIFY(!flags.testFlag(Qt::TextEditable));
    QVERIFY(view->focusPolicy() & Qt::TabFocus);

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), detail);
    // Typing changes nothing.
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->toPlainText(), detail);

    view->moveCursor(QTextCursor::Start);
    const QRect first = view->cursorRect();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseMove(view->viewport(), first.center() + QPoint(60, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, first.center() + QPoint(60, 0));
    const QString selected = view->textCursor().selectedText();
    QVERIFY(!selected.isEmpty());
    QVERIFY(detail.startsWith(selected));
}

// Assistive tools see selectable, read-only text whose content is the detail as it
// reads; the box carries it as its description too, read out when the box appears.
void MessageBoxTest::assistiveToolsReadTheDetail() {
    const QString detail = QStringLiteral("无法打开“/music/晚风.lrc”：文件或文件夹不存在");
    const auto box = makeMessageBox(nullptr, MessageKind::Warning, messages::kJobFailed, detail);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto* view = box->findChild<DetailView*>(QStringLiteral("Detail"));
    QVERIFY(view != nullptr);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("详细信息"));
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().selectableText);
    QVERIFY(accessible->state().focusable);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), int(detail.size()));
    QCOMPARE(text->text(0, text->characterCount()), detail);

    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(box.get());
    QVERIFY(whole != nullptr);
    QCOMPARE(whole->text(QAccessible::Description), detail);
}

void MessageBoxTest::keysStillCloseTheBox_data() {
    QTest::addColumn<bool>("inDetail");  // the key goes to the detail, or to OK
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on OK") << false << int(Qt::Key_Return);
    QTest::newRow("Esc on OK") << false << int(Qt::Key_Escape);
    QTest::newRow("Enter in the detail") << true << int(Qt::Key_Return);
    QTest::newRow("Esc in the detail") << true << int(Qt::Key_Escape);
}

// OK has the focus when the box opens; Enter and Esc close it from the detail too.
void MessageBoxTest::keysStillCloseTheBox() {
    QFETCH(bool, inDetail);
    QFETCH(int, key);

    const auto box = makeMessageBox(nullptr, MessageKind::Warning, messages::kJobFailed,
                                    QStringLiteral("无法打开“/a.lrc”"));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QCOMPARE(box->focusWidget(), static_cast<QWidget*>(ok));
    QWidget* target = ok;
    if (inDetail)
        target = box->findChild<DetailView*>(QStringLiteral("Detail"));
    QVERIFY(target != nullptr);
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!box->isVisible());
    QCOMPARE(box->clickedButton(), ok);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
